#pragma once
// The desktop program: creates the windows in their start-up order, runs
// command-line mode when a script path is given, otherwise shows the main window.
namespace zw::ui {

int RunDesktop(int argc, char** argv);

}  // namespace zw::ui
