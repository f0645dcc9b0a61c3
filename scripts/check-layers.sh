#!/usr/bin/env bash
# Holds the includes of src/ to the layer order app -> ui -> persistence ->
# engine -> log -> common: a file includes headers of its own layer and of the
# layers below it only, and only app and ui include Qt. Prints each offending
# include and fails when there is one.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
declare -A rank=([common]=0 [log]=1 [engine]=2 [persistence]=3 [ui]=4 [app]=5)
qt_from=4  # the lowest layer that may use Qt
bad=0
while IFS= read -r -d '' file; do
  layer=${file#"$src"/}
  layer=${layer%%/*}
  [ -n "${rank[$layer]+x}" ] || { echo "$file: folder outside the layers"; bad=1; continue; }
  own=${rank[$layer]}
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=${hit#*:}
    if [[ $target == \"* ]]; then
      dir=${target#\"}
      dir=${dir%%/*}
      [ -n "${rank[$dir]+x}" ] || continue  # a header beside the file, not a layer
      if (( rank[$dir] > own )); then
        echo "$file:$line: $layer includes $target of the higher layer $dir"
        bad=1
      fi
    elif (( own < qt_from )) && [[ $target =~ ^\<(Q[A-Za-z]*|qt[a-z]*/.*|Qt[A-Za-z]*/.*)\> ]]; then
      echo "$file:$line: $layer must not include Qt ($target)"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" |
           sed 's/^\([0-9]*\):[^<"]*\([<"][^>"]*[>"]\).*/\1:\2/')
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
exit "$bad"
