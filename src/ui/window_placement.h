#pragma once
// Where a second window goes so that it leaves the main window's controls free.
#include <QRect>
#include <QSize>

namespace zw::ui {

// The frame of a window of size placed beside main on screen: to its right, else
// below it, else to its left, else above it, wherever the screen has the room; the
// frame is aligned with main's top (or left) edge and kept on the screen. With no
// room on any side it goes to the screen's bottom right corner, where it covers as
// little of main as it can.
QRect PlaceBeside(const QRect& main, const QSize& size, const QRect& screen);

}  // namespace zw::ui
