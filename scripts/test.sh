#!/usr/bin/env bash
# Builds Zwilling and runs every test: built with AddressSanitizer and
# UndefinedBehaviorSanitizer, the engine and common tests with ThreadSanitizer,
# the fuzz targets for a bounded time, the layout check (clang-format), clang-tidy
# over the tree, then the normal build (warnings are errors), whose test summary
# comes last. Each step ends with the time it took. ZW_SKIP_SANITIZERS,
# ZW_SKIP_TSAN, ZW_SKIP_FUZZ, ZW_SKIP_FORMAT, ZW_SKIP_TIDY=1 leave a step out; ZW_JOBS sets the parallel jobs (default: all cores).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh" build test
jobs=${ZW_JOBS:-$(nproc)}
export ZW_JOBS=$jobs
step_start=$SECONDS
step() {  # title: closes the previous step with its time and opens the next
  [ -z "${step_title:-}" ] || echo "-- $step_title: $((SECONDS - step_start)) s"
  step_title=$1
  step_start=$SECONDS
  [ -z "$step_title" ] || echo "== $step_title =="
}

run_suite() {  # build-dir, cmake args..., [--targets t... [--labels regex [--exclude regex]]]
  local dir=$1; shift
  local args=() targets=() labels=()
  while [ $# -gt 0 ] && [ "$1" != --targets ]; do args+=("$1"); shift; done
  if [ $# -gt 0 ]; then
    shift
    while [ $# -gt 0 ] && [ "$1" != --labels ]; do targets+=(--target "$1"); shift; done
    [ $# -eq 0 ] || labels=(-L "$2")
    [ $# -lt 4 ] || labels+=(-E "$4")
  fi
  cmake -S "$here" -B "$dir" -G Ninja -DZW_WERROR=ON -DBUILD_TESTING=ON "${args[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs" "${targets[@]}"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600 "${labels[@]}" | tee ctest-output.txt)
}

if [ "${ZW_SKIP_SANITIZERS:-0}" != 1 ]; then
  step "Tests with AddressSanitizer and UndefinedBehaviorSanitizer"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite "$here/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DZW_SANITIZE=ON
fi
if [ "${ZW_SKIP_TSAN:-0}" != 1 ]; then
  # The engine and the platform layer are where threads run (the concurrent scan,
  # the copy pipeline, parallel_for); the GUI is not built. The platform services'
  # tests (GVfs) are not among them: GLib is not instrumented, and its own D-Bus
  # thread then reports races that are none.
  step "Engine and common tests with ThreadSanitizer"
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_suite "$here/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZW_TSAN=ON -DZW_GUI=OFF \
    --targets test_engine test_common --labels '^(engine|common)$'
fi
if [ "${ZW_SKIP_FUZZ:-0}" != 1 ]; then
  step "Fuzz targets"
  "$here/scripts/fuzz.sh"
fi
if [ "${ZW_SKIP_FORMAT:-0}" != 1 ]; then
  step "Layout (clang-format)"
  "$here/scripts/check-format.sh"
fi
if [ "${ZW_SKIP_TIDY:-0}" != 1 ]; then
  # Over the compile commands of the normal build, which is configured here first.
  step "clang-tidy"
  cmake -S "$here" -B "$here/build" -G Ninja -DZW_WERROR=ON -DBUILD_TESTING=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  "$here/scripts/tidy.sh" "$here/build"
fi
step "Tests"
run_suite "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
step ""
# The normal suite's summary closes the output, after the step times.
grep -E '^[0-9]+% tests passed' "$here/build/ctest-output.txt" | tail -1
