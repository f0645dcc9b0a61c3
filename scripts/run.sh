#!/usr/bin/env bash
# Builds Zwilling and starts it. Arguments are passed on (a script path runs that
# script unattended).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$here/scripts/install-deps.sh" build
# The tests are not needed to start the program (scripts/test.sh builds them).
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$here/build" --target zwilling -j"$(nproc)"
exec "$here/build/zwilling" "$@"
