#pragma once
// The rows of the result window: one per handled file, with both sides' names, dates
// and sizes as the scan found them, and the outcome's colour.
#include <string_view>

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

}  // namespace zw
