#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (ZW_FUZZ_SECONDS, default 60) on a copy of its seed corpus, the targets side by
# side. A crash, a hang (10 s for one input) or an input that needs more than
# 2 GB fails; the input that did it is kept in build-fuzz/artifacts/.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${ZW_FUZZ_SECONDS:-60}
dir="$here/build-fuzz"
targets=(ini wildcard script filter)
cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZW_FUZZ=ON -DZW_GUI=OFF >/dev/null
cmake --build "$dir" -j"${ZW_JOBS:-$(nproc)}"
mkdir -p "$dir/artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in "${targets[@]}"; do
  mkdir -p "$work/$target"
  cp "$here/tests/fuzz/corpus/$target/"* "$work/$target/"
  (cd "$work" && exec "$dir/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
     -timeout=10 -max_len=65536 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" \
     "$work/$target" 2>"$work/$target.log") &
  echo $! >"$work/$target.pid"
done

failed=0
for target in "${targets[@]}"; do
  if wait "$(cat "$work/$target.pid")"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log")
    echo "fuzz_$target: $seconds s, $runs inputs, clean"
  else
    echo "fuzz_$target: FAILED"
    tail -60 "$work/$target.log"
    failed=1
  fi
done
exit "$failed"
