#pragma once
// The transfer of one selected source entry: in a test run only what would happen,
// in a real run the copy or move with its folder creation, read-only handling and
// archive reset; in both the appended destination entry, and the outcome that the
// log lines, the counters and the row colour are made from.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/date_time.h"
#include "engine/entry_outcome.h"
#include "engine/row_color.h"

namespace zw {

struct RunContext;
struct CopyPassState;

// The transfer of entry j as a step of the copy pass pass, without its report.
TransferOutcome CarryOutTransfer(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass);

// The transfer of entry j reported; its row colour: would copy, copied, or failed. A copy goes
// through the pass's pipeline when it has one (its workers may have written it ahead).
RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun, CopyPassState& pass);
// The transfer of one entry on its own, outside a copy pass.
RowColor TransferFile(RunContext& ctx, std::size_t j, bool realRun);
// Whether a successful copy of an entry with the scanned attributes resets the
// source's archive bit: with "Archivbit zurücksetzen", not when moving, and not for a
// symbolic link, which has no archive bit (Linux keeps no user attributes on links),
// so its reset succeeds writing nothing. The box is read live.
bool ResetsArchiveBit(const RunContext& ctx, std::uint32_t scannedAttributes);
// The attributes the reset writes: those the scan saw, without the archive bit.
std::uint32_t WithArchiveReset(std::uint32_t scannedAttributes);

// Appends one entry to the destination table.
void AppendDestEntry(RunContext& ctx, std::string_view path, std::int64_t size, DateTime time,
                     std::uint32_t attributes);
// True, and Zeit set to now, when more than one second has passed since Zeit.
bool ProgressDue(RunContext& ctx);

// out := root + relative. False when relative is not a plain path below the root
// (empty, absolute, or with an empty, "." or ".." component): such a path must not
// reach a file operation.
bool JoinEntryPath(std::string& out, std::string_view root, std::string_view relative);

}  // namespace zw
