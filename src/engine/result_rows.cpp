#include "engine/result_rows.h"

#include <string>

#include "engine/run_context.h"
#include "engine/selection_rules.h"

namespace zw {

namespace {

// The placeholder and the empty name stand for "no file": never looked up, so a
// file that happens to carry such a name cannot lend its date and size.
void FillSide(const RunContext& ctx, const FileTable& table, std::string_view name,
              std::string& date, std::string& size) {
  const std::int64_t i = name.empty() || name == kNichtExistent ? -1 : table.Find(name);
  if (i < 0) {
    date = "-";
    size = "-";
    return;
  }
  const auto e = static_cast<std::size_t>(i);
  date = DateTimeText(table.Time(e), ctx.format);
  size = std::to_string(table.Size(e));
}

}  // namespace

void Eintrag(RunContext& ctx, std::string_view sourceName, std::string_view destName,
             RowColor color) {
  ResultRow row;
  row.sourceName.assign(sourceName);
  row.destName.assign(destName);
  FillSide(ctx, ctx.state.SourceFiles, sourceName, row.sourceDate, row.sourceSize);
  FillSide(ctx, ctx.state.DestFiles, destName, row.destDate, row.destSize);
  row.color = color;
  ctx.host.AddResultRow(row);
}

void Resetform(RunContext& ctx) { ctx.host.ResetResults(); }

}  // namespace zw
