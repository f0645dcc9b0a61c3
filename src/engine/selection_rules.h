#pragma once
// The per-entry step of the copy pass: the source rule (radio group "Optionen"),
// the archive-bit condition and the destination rule (radio group "Auswahl") decide
// whether a source entry is transferred. The rules compare only what the scan
// recorded in the two tables.
#include <cstdint>
#include <string_view>

#include "engine/source_rule.h"

namespace zw {

struct RunContext;
class CopyPipeline;

// Shown for a source entry without counterpart.
inline constexpr std::string_view kNichtExistent = "<nicht existent>";

// Whether source entry j qualifies on the source side under rule;
// archiveOnly requires its archive bit; tolerance in minutes serves rule 5.
bool CheckSourceRule(const RunContext& ctx, std::size_t j, SourceRule rule, bool archiveOnly,
                     double tolerance);
// Whether source entry j qualifies on the destination side under rule (0..2).
bool CheckDestRule(const RunContext& ctx, std::size_t j, std::uint8_t rule);

// Whether HandleSourceEntry would hand entry j to the transfer step if it came now:
// a guess for copying ahead, since earlier entries and options read live can still
// change the answer; the decision itself is made at the entry.
bool WouldTransfer(const RunContext& ctx, std::size_t j);

// Decides, logs the criteria, transfers a selected entry (through pipeline, when the
// copy pass has one), adds its result row and, in a moving run, marks the entry as
// done.
void HandleSourceEntry(RunContext& ctx, std::size_t j, bool realRun,
                       CopyPipeline* pipeline = nullptr);

}  // namespace zw
