#!/usr/bin/env bash
# Installs the Debian packages of deps/debian-packages.txt that are missing.
# As root it runs apt-get itself; otherwise it prints the apt-get line to run.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
list=$(grep -v '^\s*#' "$here/deps/debian-packages.txt" | tr -s ' \n' ' ')
missing=()
for p in $list; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Fehlende Pakete. Bitte als root ausführen:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
