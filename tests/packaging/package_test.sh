#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks it with lintian (no
# errors), its dependencies and files, then extracts it and runs the installed
# program headless on a job with a private home folder.
# Usage: package_test.sh <cpack> <build folder>
set -euo pipefail
cpack=$1
build=$2
work=$(mktemp -d /tmp/zw-package-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && "$cpack" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/zwilling_*.deb)
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian reports errors"; }
grep -v 'root privileges' "$work/lintian.log" || true

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6network6 libglib2.0-0 libc6; do
  [[ $depends == *"$lib "* || $depends == *"$lib," ]] || fail "Depends lacks $lib: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/zwilling usr/share/zwilling/zwilling-hilfe.html \
         usr/share/applications/de.haselwerk.zwilling.desktop usr/share/mime/packages/zwilling.xml \
         usr/share/icons/hicolor/scalable/apps/haselwerk-zwilling.svg \
         usr/share/icons/hicolor/48x48/apps/haselwerk-zwilling.png \
         usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml usr/share/man/de/man1/zwilling.1.gz \
         usr/share/doc/zwilling/copyright; do
  [ -e "$root/$f" ] || fail "missing $f"
done
desktop-file-validate "$root/usr/share/applications/de.haselwerk.zwilling.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$root/usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml" >/dev/null \
  || fail "metainfo"
zcat "$root/usr/share/man/de/man1/zwilling.1.gz" | grep -q '^\.SH EXIT-STATUS' || fail "man page"
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"${version%-*}\"" "$root/usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml" \
  || fail "metainfo names another version than $version"

# A job run by the installed program, headless.
home=$work/home
mkdir -p "$home" "$work/src/sub" "$work/dst" "$work/jobs"
printf 'content' >"$work/src/sub/a.txt"
printf '[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\noptionen=4\r\nauswahl=0\r\nKeinErgebnisfenster1=1\r\nSource=%s\r\nDestination=%s\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n' \
  "$work/src" "$work/dst" >"$work/jobs/Nacht.zwjob"
status=0
env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
  DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
  "$root/usr/bin/zwilling" "$work/jobs/Nacht.zwjob" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "installed program exited $status"; }
[ "$(cat "$work/dst/sub/a.txt")" = content ] || fail "the job did not copy"
[ -s "$work/jobs/Nacht.log" ] || fail "no run log beside the script"
echo "package $(basename "$deb") checked"
