#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (ZW_FUZZ_SECONDS, default 60) on a copy of its seed corpus. A crash fails.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${ZW_FUZZ_SECONDS:-60}
dir="$here/build-fuzz"
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZW_FUZZ=ON -DZW_GUI=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in ini wildcard script filter; do
  mkdir -p "$work/$target"
  cp "$here/tests/fuzz/corpus/$target/"* "$work/$target/"
  echo "fuzz_$target: $seconds s"
  (cd "$work" && "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
     -timeout=10 -max_len=65536 -print_final_stats=1 "$work/$target" 2>"$work/$target.log") || {
    tail -60 "$work/$target.log"; exit 1; }
  grep -E 'stat::number_of_executed_units|Done' "$work/$target.log" | tail -2
done
