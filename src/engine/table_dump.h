#pragma once
// The listing of both file tables in the run log right after the scan.
namespace zw {

struct RunContext;

// Writes "Sourcedateien" and "Zieldateien" with one line per unmarked entry
// (path, time, size, attribute letters); only with the log on in its long form.
void DumpFileTables(RunContext& ctx);

}  // namespace zw
