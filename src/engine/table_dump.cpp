#include "engine/table_dump.h"

#include <string>

#include "engine/run_context.h"

namespace zw {

namespace {

void DumpTable(RunContext& ctx, const FileTable& table) {
  std::string line;
  for (std::size_t i = 0; i < table.Count(); ++i) {
    if (table.IsMarked(i)) continue;
    line.assign(LogName(table.Path(i)));
    line += " vom ";
    line += DateTimeText(table.Time(i), ctx.format);
    line += " Größe: ";
    line += std::to_string(table.Size(i));
    line += " Flags: ";
    line += AttributeLetters(table.Attributes(i));
    ctx.log.Add(line);
  }
}

}  // namespace

void DumpFileTables(RunContext& ctx) {
  if (!ctx.Verbose()) return;
  ctx.log.Add("\r\nSourcedateien\r\n");
  DumpTable(ctx, ctx.state.SourceFiles);
  ctx.log.Add("\r\nZieldateien\r\n");
  DumpTable(ctx, ctx.state.DestFiles);
}

}  // namespace zw
