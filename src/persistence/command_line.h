#pragma once
// Command-line mode without a display: runs every job of the script named by the
// first argument, saves the log beside it and returns the exit status
// (0 all jobs ran without failures, 1 an input check or a file operation failed,
// 2 the script file cannot be read).
namespace zw {

int RunHeadlessCommandLine(int argc, char** argv);

}  // namespace zw
