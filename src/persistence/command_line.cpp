// Placeholder until the batch is built.
#include "persistence/command_line.h"

#include <cstdio>

namespace zw {

int RunHeadlessCommandLine(int, char**) {
  std::fputs("Zwilling: Skriptausführung noch nicht verfügbar\n", stderr);
  return 2;
}

}  // namespace zw
