// fmatui: the windowed program.
#include <QApplication>
#include <exception>

#include "gui/desktop_hooks.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Fragmatch");
  QApplication::setDesktopFileName("fmatui");
  // Any exception leaving the window or its event loop is shown in an error box. An unknown
  // exception gets empty text, and main returns 0 either way.
  try {
    TfrmFMAT window;
    window.show();
    QApplication::exec();
  } catch (const std::exception& e) {
    errorBox(nullptr, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    errorBox(nullptr, QString());
  }
  return 0;
}
