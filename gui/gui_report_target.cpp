/*
 * Passes engine output to the report view and the status sink. showStatus and processEvents both
 * lead to serveEvents, which shows the pending report text within kViewBudget, runs Qt's event
 * queue and restarts the interval clock.
 */
#include "gui/gui_report_target.h"

#include <QCoreApplication>
#include <utility>

#include "gui/report_view.h"

GuiReportTarget::GuiReportTarget(ReportView* view, StatusSink showLine)
    : view(view), showLine(std::move(showLine)) {}

void GuiReportTarget::write(std::string_view text) {
  view->appendBytes(text);
}

void GuiReportTarget::showStatus(const std::string& line) {
  showLine(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
  serveEvents();
}

void GuiReportTarget::processEvents() {
  if (std::chrono::steady_clock::now() - lastServed >= kEventInterval)
    serveEvents();
}

void GuiReportTarget::serveEvents() {
  view->showPending(kViewBudget, false);
  QCoreApplication::processEvents();
  lastServed = std::chrono::steady_clock::now();
}

void GuiReportTarget::warn(const std::string& message) {
  warnings.push_back(message);
}

std::vector<std::string> GuiReportTarget::takeWarnings() {
  // The list is handed back and left empty, so each warning is returned once.
  return std::exchange(warnings, {});
}
