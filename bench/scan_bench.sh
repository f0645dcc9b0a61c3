#!/usr/bin/env bash
# Times the scan of a deterministic tree (100,000 files in 1,111 folders) by our
# engine against `find SRC -printf '%s %T@\n'` on the same tree, both as whole
# processes, alternating in each repetition; prints the medians and their ratio.
#
# Usage: bench/scan_bench.sh [BUILD_DIR]     (default: build)
# Environment: FILES (100000), REPS (7), WORK (a folder to keep the tree in; by
# default a fresh temporary folder that is removed afterwards).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
files=${FILES:-100000}
reps=${REPS:-7}

if [[ -n "${WORK:-}" ]]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/zw-scan-bench-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

# The driver comes from the build's bench target, or is linked here against the
# build's libraries.
driver=$build/scan_bench
if [[ ! -x "$driver" ]]; then
  driver=$work/scan_bench
  c++ -O2 -std=c++20 -I"$root/src" "$here/scan_bench.cpp" \
    "$build/libzw_engine.a" "$build/libzw_common.a" \
    $(pkg-config --libs libutf8proc) -pthread -o "$driver"
fi

if [[ ! -d "$work/src" ]]; then
  python3 "$here/make_tree.py" "$work/src" --files "$files"
fi
mkdir -p "$work/dst"

us_of() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}

# One untimed pass each, so that both start from a warm cache.
find "$work/src" -printf '%s %T@\n' >/dev/null
"$driver" "$work/src" "$work/dst" 1 >/dev/null

find_us=()
zw_us=()
for ((i = 0; i < reps; i++)); do
  find_us+=("$(us_of find "$work/src" -printf '%s %T@\n')")
  zw_us+=("$(us_of "$driver" "$work/src" "$work/dst" 1)")
done

median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
find_med=$(median "${find_us[@]}")
zw_med=$(median "${zw_us[@]}")
awk -v f="$find_med" -v z="$zw_med" -v n="$files" -v r="$reps" 'BEGIN {
  printf "scan of %d files, median of %d runs\n", n, r
  printf "  find -printf   %8.1f ms\n", f / 1000
  printf "  zwilling scan  %8.1f ms\n", z / 1000
  printf "  ratio          %8.2f x find\n", z / f
}'
