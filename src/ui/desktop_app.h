#pragma once
// The desktop program: creates the windows in their start-up order, runs
// command-line mode when a script path is given, otherwise shows the main window.
namespace zw::ui {

int RunDesktop(int argc, char** argv);

// The application's name, its desktop file name (by which desktops match its
// windows to the installed entry and AppStream component) and its window icon:
// the icon theme's, else the renderings built into the program.
void SetApplicationIdentity();

}  // namespace zw::ui
