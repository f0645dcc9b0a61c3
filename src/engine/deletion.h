#pragma once
// The deletion passes after the copy pass: source files without counterpart in the
// destination table, then destination files whose path the source scan did not
// find. Only files are deleted, never folders.
#include <cstddef>

namespace zw {

struct RunContext;

// Each pass returns true when it ended by abort.
bool SourceDeletionPass(RunContext& ctx, bool realRun);
bool DestDeletionPass(RunContext& ctx, bool realRun);

// One deletion step; true when a file was deleted (never in a test run).
bool DeleteSourceEntry(RunContext& ctx, std::size_t j, bool realRun);
bool DeleteDestEntry(RunContext& ctx, std::size_t i, bool realRun);

}  // namespace zw
