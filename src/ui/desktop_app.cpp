// Placeholder until the windows are built.
#include "ui/desktop_app.h"

#include <QApplication>

namespace zw::ui {

int RunDesktop(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Zwilling");
  return 0;
}

}  // namespace zw::ui
