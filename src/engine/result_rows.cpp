#include "engine/result_rows.h"

#include <string>

#include "engine/run_context.h"
#include "engine/selection_rules.h"

namespace zw {

namespace {

// The placeholder and the empty name stand for "no file": never looked up, so a
// file that happens to carry such a name cannot lend its date and size.
void FillSide(const FileTable& table, std::string_view name, std::int64_t& size, DateTime& date) {
  const std::int64_t i = name.empty() || name == kNichtExistent ? -1 : table.Find(name);
  if (i < 0) return;  // kNoEntry
  const auto e = static_cast<std::size_t>(i);
  date = table.Time(e);
  size = table.Size(e);
}

}  // namespace

void Eintrag(RunContext& ctx, std::string_view sourceName, std::string_view destName,
             RowColor color) {
  ResultRow row;
  row.sourceName.assign(sourceName);
  row.destName.assign(destName);
  FillSide(ctx.state.SourceFiles, sourceName, row.sourceSize, row.sourceDate);
  FillSide(ctx.state.DestFiles, destName, row.destSize, row.destDate);
  row.color = color;
  ctx.host.AddResultRow(std::move(row));
}

void Resetform(RunContext& ctx) { ctx.host.ResetResults(); }

std::string ResultSizeText(std::int64_t size) {
  return size == ResultRow::kNoEntry ? std::string("-") : std::to_string(size);
}

std::string ResultDateText(std::int64_t size, DateTime date, const FormatSettings& format) {
  return size == ResultRow::kNoEntry ? std::string("-") : DateTimeText(date, format);
}

}  // namespace zw
