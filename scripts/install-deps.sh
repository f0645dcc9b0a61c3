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
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "Fehlende Pakete. Bitte als root ausführen:" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
# The German locale, for the tests of the locale formats (they skip without it).
# Listed in /etc/locale.gen too, so that a later update of the C library, which rebuilds
# the locale archive from that list, keeps it.
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ -f /etc/locale.gen ] && ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
  fi
  localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "Hinweis: Gebietsschema de_DE.UTF-8 nicht erzeugt" >&2
fi
