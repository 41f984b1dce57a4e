#include "gui/gui_report_target.h"

#include <QCoreApplication>
#include <QStatusBar>

GuiReportTarget::GuiReportTarget(std::string& reportText, QStatusBar* statusBar)
    : reportText(reportText), statusBar(statusBar) {}

void GuiReportTarget::write(std::string_view text) {
  reportText.append(text);
}

void GuiReportTarget::showStatus(const std::string& line) {
  statusBar->showMessage(QString::fromLocal8Bit(line.data(), static_cast<qsizetype>(line.size())));
  statusBar->repaint();
  serveEvents();
}

void GuiReportTarget::processEvents() {
  if (std::chrono::steady_clock::now() - lastServed >= kEventInterval)
    serveEvents();
}

void GuiReportTarget::serveEvents() {
  QCoreApplication::processEvents();
  lastServed = std::chrono::steady_clock::now();
}
