#!/usr/bin/env bash
# Checks that the C++ sources of src/, tests/ and bench/ are laid out as
# .clang-format says: prints each file clang-format would change and fails when
# there is one. Changes nothing; `clang-format -i FILE` applies the layout.
#   scripts/check-format.sh [file...]   (default: the whole tree; ZW_JOBS=n in parallel)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
format=${CLANG_FORMAT:-clang-format}
jobs=${ZW_JOBS:-$(nproc)}
command -v "$format" >/dev/null || { echo "check-format: $format not found (package clang-format)"; exit 1; }
if [ $# -eq 0 ]; then
  cd "$here"
  mapfile -d '' files < <(find src tests bench -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
else
  files=("$@")
fi
# Each finding is "FILE:LINE:COL: error: ... [-Wclang-format-violations]"; one line
# per file is enough. Any other complaint (a file it cannot read) fails as well.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\0' "${files[@]}" |
  xargs -0 -n 16 -P "$jobs" "$format" --style=file --dry-run --Werror 2>"$log" >/dev/null || status=$?
mapfile -t bad < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*-Wclang-format-violations.*/\1/p' "$log" |
                   sort -u)
if [ "$status" -ne 0 ] && [ ${#bad[@]} -eq 0 ]; then
  cat "$log"
  echo "check-format: $format failed"
  exit 1
fi
if [ ${#bad[@]} -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "check-format: ${#bad[@]} of ${#files[@]} files differ from .clang-format (clang-format -i applies it)"
  exit 1
fi
echo "check-format: ${#files[@]} files as .clang-format lays them out"
