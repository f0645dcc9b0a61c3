#pragma once
// Opening a file or an address with the desktop's default program, through
// xdg-open found on PATH (run with the target as its one argument, never through a
// shell). Unlike QDesktopServices it reports whether that worked.
#include <QString>

namespace zw::ui {

// True when xdg-open ended successfully, or is still busy after a few seconds (it
// has then handed the target to a program that runs in its place); false when it
// is missing or reported failure.
bool OpenWithDesktop(const QString& target);

}  // namespace zw::ui
