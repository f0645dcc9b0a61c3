#pragma once
// Running other programs from a test: a program with an exact environment and its
// output captured, a function in a forked child (for code that caches the
// environment of its process, such as GIO), and waiting for a file that a started
// program writes.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zw::test {

struct ProgramOutput {
  int status = -1;  // exit status, -1 when it did not exit normally or did not start
  bool timedOut = false;
  std::string output;  // standard output and standard error together
};

// The argv or envp array of an exec-style call: pointers into strings (which must
// outlive it), ended by a null pointer.
std::vector<char*> CStringArray(std::vector<std::string>& strings);

// argv[0] is looked up on the PATH of env; killed after timeoutSeconds.
ProgramOutput RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                         int timeoutSeconds = 60);

// fn's result as the exit status of a forked child that first sets env; -1 when the
// child did not exit normally.
int RunInChild(const std::vector<std::pair<std::string, std::string>>& env,
               const std::function<int()>& fn);

// Whether path exists within timeoutSeconds.
bool WaitForFile(const std::string& path, int timeoutSeconds = 30);

}  // namespace zw::test
