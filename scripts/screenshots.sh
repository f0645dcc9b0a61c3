#!/usr/bin/env bash
# Writes pictures of the windows (first start, a selection, during and after a test
# run, the result window unsorted and sorted, small and grown main window, the
# settings dialog, the question before a large deletion, the result window's restore menu
# and the versions view) into the folder given as the argument (default: ./screenshots),
# on Qt's offscreen platform.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$(realpath -m "${1:-screenshots}")
mkdir -p "$out"
cmake -S "$here" -B "$here/build" -G Ninja -DBUILD_TESTING=ON >/dev/null
cmake --build "$here/build" --target screenshots
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} ZW_SCREENSHOT_DIR="$out" "$here/build/screenshots"
ls "$out"
