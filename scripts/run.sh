#!/usr/bin/env bash
# Builds Zwilling and starts it. Arguments are passed on (a script path runs that
# script unattended).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$here/build" --target zwilling -j"$(nproc)"
exec "$here/build/zwilling" "$@"
