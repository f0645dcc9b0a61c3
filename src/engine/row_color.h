#pragma once
// The outcome of one handled file, shown as the background of its result row.
#include <cstdint>

namespace zw {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class RowColor : std::uint8_t {
  RowUntouched,    // visited by the copy pass, not transferred
  RowWouldCopy,    // test run: would be copied or moved
  RowCopied,       // real run: copied or moved
  RowFailed,       // real run: copy, move, archive reset or deletion failed
  RowWouldDelete,  // test run: would be deleted
  RowDeleted,      // real run: deleted
};

constexpr Rgb RgbOf(RowColor c) {
  switch (c) {
    case RowColor::RowUntouched:
      return {255, 255, 89};
    case RowColor::RowWouldCopy:
      return {104, 255, 104};
    case RowColor::RowCopied:
      return {0, 255, 128};
    case RowColor::RowFailed:
      return {255, 64, 64};
    case RowColor::RowWouldDelete:
      return {128, 255, 255};
    case RowColor::RowDeleted:
      return {0, 128, 255};
  }
  return {};
}

// Font colours of the status bar during a run.
inline constexpr Rgb kDarkRed{128, 0, 0};
inline constexpr Rgb kDarkGreen{0, 128, 0};
inline constexpr Rgb kNavy{0, 0, 128};

}  // namespace zw
