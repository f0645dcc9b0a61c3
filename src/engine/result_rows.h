#pragma once
// The rows of the result window: one per handled file, with both sides' names, dates
// and sizes as the scan found them, and the outcome's colour.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "common/format_settings.h"
#include "engine/row_color.h"

namespace zw {

struct RunContext;

// Adds one row. sourceName is relative to SourceRoot or empty; destName relative to
// DestRoot, "<nicht existent>" or empty. Date and size come from the first matching
// table entry (the state before the run's own appends), "-" otherwise.
void Eintrag(RunContext& ctx, std::string_view sourceName, std::string_view destName,
             RowColor color);
// Hides the result window and removes all rows.
void Resetform(RunContext& ctx);

// The cell texts of one side of a row, in the table dump's formats; "-" when the
// side has no entry (size ResultRow::kNoEntry).
std::string ResultSizeText(std::int64_t size);
std::string ResultDateText(std::int64_t size, DateTime date, const FormatSettings& format);

}  // namespace zw
