#pragma once
// The one place that makes, from what a pass decided and what its steps did, the
// log lines, the result rows and the run's counters (Total, Copied, Fehler,
// Deleted). Each line is written as the switches are set when it is written
// (LogOn, Verbose), as the steps of a pass would have written it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "engine/entry_outcome.h"
#include "engine/plan.h"
#include "engine/row_color.h"

namespace zw {

struct RunContext;

// A source entry the copy pass reached: counted, and the detailed log's lines on the
// rules' decision.
void ReportSourceDecision(RunContext& ctx, std::size_t j, const SourceEntryPlan& plan);
// Its row, once its transfer (if any) gave its colour.
void ReportSourceRow(RunContext& ctx, std::size_t j, std::int64_t counterpart, RowColor color);

// An entry that reaches the transfer step counts as copied from then on, before the
// step lets the window catch up.
void ReportTransferBegun(RunContext& ctx);
// The transfer's lines, one failure at most; its row colour.
RowColor ReportTransfer(RunContext& ctx, const TransferOutcome& outcome);

// One deletion step: counted, its lines and failure; its row colour. An entry kept
// because the destination never held it has its detailed line only.
RowColor ReportDeletion(RunContext& ctx, const DeletionOutcome& outcome);
// The row of a deletion step.
void ReportDeletionRow(RunContext& ctx, Side side, std::size_t i, RowColor color);

// The source deletion pass could not sync the destination's file system: a failure,
// and the pass deletes nothing.
void ReportDestinationNotDurable(RunContext& ctx, std::string_view notice,
                                 const std::error_code& error);
// A batch of moves could not sync their copies: no source of the batch is removed.
void ReportMovedCopiesNotDurable(RunContext& ctx, const std::error_code& error);
// The source of a move (source entry j) stays: a failed deletion of its own, with
// why its removal failed unless the whole batch's sync did.
void ReportMovedSourceKept(RunContext& ctx, std::string_view source, std::size_t j,
                           const std::error_code& removal);

}  // namespace zw
