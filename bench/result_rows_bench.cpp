// Heap bytes per row of the result window's model at a million rows, as a run of a
// million files fills it. Run: cmake --build build --target result_rows_bench &&
// build/result_rows_bench
#include <malloc.h>

#include <cstdio>
#include <string>

#include "common/date_time.h"
#include "ui/result_model.h"

namespace {

// Heap in use, large blocks (mapped separately) included.
std::size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

zw::ResultRow MakeRow(int i) {
  zw::ResultRow row;
  const std::string name = "Projekte/Zwilling/src/ordner" + std::to_string(i % 100) + "/datei" +
                           std::to_string(i) + ".cpp";
  row.sourceName = name;
  row.destName = i % 3 == 0 ? std::string("<nicht existent>") : name;
  row.sourceSize = 1000 + i % 90000;
  row.sourceDate = zw::EncodeDateTime(2024, 6, 1, 12, 0, 0);
  if (i % 3 != 0) {
    row.destSize = 900 + i % 90000;
    row.destDate = zw::EncodeDateTime(2024, 6, 1, 11, 0, 0);
  }
  row.color = zw::RowColor::RowCopied;
  return row;
}

}  // namespace

int main() {
  constexpr int kRows = 1000000;
  zw::ui::ResultModel model;
  const std::size_t before = HeapInUse();
  for (int i = 0; i < kRows; ++i) {
    model.Add(MakeRow(i));
    if (i % 10000 == 9999) model.Flush();
  }
  model.Flush();
  const std::size_t after = HeapInUse();
  std::printf("rows: %d, heap bytes per row: %.1f, sizeof(ResultRow): %zu\n", kRows,
              double(after - before) / kRows, sizeof(zw::ResultRow));
  return model.rowCount() == kRows + 1 ? 0 : 1;
}
