#!/usr/bin/env bash
# Builds Zwilling and runs every test: built with AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzz targets for a bounded time, then the
# normal build (warnings are errors), whose summary closes the output.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh"
jobs=$(nproc)

run_suite() {  # build-dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$here" -B "$dir" -G Ninja -DZW_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600)
}

if [ "${ZW_SKIP_SANITIZERS:-0}" != 1 ]; then
  echo "== Tests with AddressSanitizer and UndefinedBehaviorSanitizer =="
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON
fi
if [ "${ZW_SKIP_FUZZ:-0}" != 1 ]; then
  echo "== Fuzz targets =="
  "$here/scripts/fuzz.sh"
fi
echo "== Tests =="
run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
