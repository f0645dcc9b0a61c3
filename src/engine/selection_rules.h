#pragma once
// The per-entry step of the copy pass: the source rule (radio group "Optionen"),
// the archive-bit condition and the destination rule (radio group "Auswahl") decide
// whether a source entry is transferred. The rules compare only what the scan
// recorded in the two tables.
#include <cstdint>
#include <string_view>

#include "engine/plan.h"
#include "engine/source_rule.h"

namespace zw {

struct RunContext;
struct CopyPassState;

// Shown for a source entry without counterpart.
inline constexpr std::string_view kNichtExistent = "<nicht existent>";

// Whether source entry j qualifies on the source side under rule;
// archiveOnly requires its archive bit; tolerance in minutes serves rule 5.
bool CheckSourceRule(const RunContext& ctx, std::size_t j, SourceRule rule, bool archiveOnly,
                     double tolerance);
// Whether source entry j qualifies on the destination side under rule (0..2).
bool CheckDestRule(const RunContext& ctx, std::size_t j, std::uint8_t rule);

// The earlier source entry whose name differs from entry j's only in case, where the
// destination takes the two names for one file (its case twin), or -1. Of such twins
// only the first is copied: the others would overwrite its copy.
std::int64_t CaseTwinOf(const RunContext& ctx, std::size_t j);
// Index of source entry j's counterpart in the destination table, or -1: the entry of
// the same name, spelt exactly as the source's before other spellings. A case twin
// has none, since the file of its name there is its twin's.
std::int64_t CounterpartOf(const RunContext& ctx, std::size_t j);
// The relative destination path that entry j is copied or moved onto: its
// counterpart's where that is spelt otherwise (the copy then takes the source's name),
// else its own. Valid until the next append to the destination table.
std::string_view CopyOntoPath(const RunContext& ctx, std::size_t j);

// The rules' decision on source entry j, from the tables as they are now and the
// options as they are set now.
SourceEntryPlan PlanSourceEntry(const RunContext& ctx, std::size_t j);

// Whether HandleSourceEntry would hand entry j to the transfer step if it came now:
// a guess for copying ahead, since earlier entries and options read live can still
// change the answer; the decision itself is made at the entry.
bool WouldTransfer(const RunContext& ctx, std::size_t j);

// Decides, transfers a selected entry as a step of the copy pass pass, reports the
// decision, the transfer and the entry's result row and, in a moving run, marks the
// entry as done. Returns the decision.
CopyDecision HandleSourceEntry(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass);
// The same for one entry on its own, outside a copy pass.
CopyDecision HandleSourceEntry(RunContext& ctx, std::size_t j, bool realRun);

}  // namespace zw
