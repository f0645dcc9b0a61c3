#!/usr/bin/env bash
# Installs the Debian packages of the named lists in deps/ that are missing:
# "build" (building and running) and "test" (what the tests add), and with
# "test" the German locale. As root it runs apt-get itself; otherwise it prints
# the commands to run as root and fails.
# Usage: install-deps.sh build [test]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[ $# -gt 0 ] || set -- build
missing=()
for name in "$@"; do
  for p in $(grep -v '^\s*#' "$here/deps/$name-packages.txt"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
done
wantLocale=false
[[ " $* " == *" test "* ]] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && wantLocale=true
# The German locale, for the tests of the locale formats. Listed in
# /etc/locale.gen too, so that a later update of the C library, which rebuilds the
# locale archive from that list, keeps it.
localeCommand="sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen && \
{ grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen; } && locale-gen"

if [ "$(id -u)" -ne 0 ]; then
  if [ ${#missing[@]} -gt 0 ] || $wantLocale; then
    echo "Fehlende Pakete oder Gebietsschema. Bitte als root ausführen:" >&2
    [ ${#missing[@]} -eq 0 ] || echo "  apt-get install --no-install-recommends ${missing[*]}" >&2
    if $wantLocale; then
      echo "  $localeCommand" >&2
      echo "(das deutsche Gebietsschema de_DE.UTF-8 für die Tests der Zahlen- und Datumsformate)" >&2
    fi
    exit 1
  fi
  exit 0
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if $wantLocale; then
  bash -c "$localeCommand" || echo "Hinweis: Gebietsschema de_DE.UTF-8 nicht erzeugt" >&2
fi
