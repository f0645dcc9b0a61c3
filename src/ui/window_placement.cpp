#include "ui/window_placement.h"

#include <algorithm>

namespace zw::ui {

namespace {

int Clamped(int value, int low, int high) { return std::clamp(value, low, std::max(low, high)); }

}  // namespace

QRect PlaceBeside(const QRect& main, const QSize& size, const QRect& screen) {
  const int top = Clamped(main.top(), screen.top(), screen.bottom() + 1 - size.height());
  const int left = Clamped(main.left(), screen.left(), screen.right() + 1 - size.width());
  if (screen.right() - main.right() >= size.width()) return {QPoint(main.right() + 1, top), size};
  if (screen.bottom() - main.bottom() >= size.height())
    return {QPoint(left, main.bottom() + 1), size};
  if (main.left() - screen.left() >= size.width())
    return {QPoint(main.left() - size.width(), top), size};
  if (main.top() - screen.top() >= size.height())
    return {QPoint(left, main.top() - size.height()), size};
  return {QPoint(screen.right() + 1 - size.width(), screen.bottom() + 1 - size.height()), size};
}

}  // namespace zw::ui
