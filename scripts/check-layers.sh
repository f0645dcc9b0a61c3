#!/usr/bin/env bash
# Holds the includes of src/ to the layer order app -> ui -> session ->
# persistence -> engine -> log -> common: a file includes headers of its own layer
# and of the layers below it only, and only app and ui include Qt. The platform
# services (common/platform/services) count as a layer just below persistence:
# the engine, the log and the rest of common never include them. Prints each
# offending include and fails when there is one.
set -euo pipefail
src=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/src}
declare -A rank=([common]=0 [log]=1 [engine]=2 [services]=3 [persistence]=4 [session]=5 [ui]=6
                 [app]=7)
services=common/platform/services
qt_from=6  # the lowest layer that may use Qt
bad=0
while IFS= read -r -d '' file; do
  layer=${file#"$src"/}
  if [[ $layer == "$services"/* ]]; then layer=services; else layer=${layer%%/*}; fi
  [ -n "${rank[$layer]+x}" ] || { echo "$file: folder outside the layers"; bad=1; continue; }
  own=${rank[$layer]}
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=${hit#*:}
    if [[ $target == \"* ]]; then
      dir=${target#\"}
      if [[ $dir == "$services"/* ]]; then dir=services; else dir=${dir%%/*}; fi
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
