#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree as a maintainer would
# (dpkg-buildpackage, without the package's own test step: the suite runs them),
# checks it with lintian (no error, no warning), its fields and files, then
# extracts it and runs the installed program headless on a job with a private
# home folder.
# Usage: package_test.sh <source folder>
set -euo pipefail
source=$1
work=$(mktemp -d /tmp/zw-package-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

rsync -a --exclude='/build*' --exclude='/obj-*' --exclude=/.git --exclude='/debian/zwilling' \
  --exclude='/debian/.debhelper' --exclude='/debian/tmp' "$source/" "$work/zwilling/"
(cd "$work/zwilling" && DEB_BUILD_OPTIONS="nocheck parallel=${ZW_PACKAGE_JOBS:-4}" \
  dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1) || { tail -50 "$work/build.log"; fail "dpkg-buildpackage"; }
deb=$(ls "$work"/zwilling_*_*.deb)
ls "$work"/zwilling-dbgsym_*.deb >/dev/null || fail "no debug symbols package"
changes=$(ls "$work"/zwilling_*.changes)
lintian --fail-on error,warning "$changes" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log"; fail "lintian"; }

field() { dpkg-deb -f "$deb" "$1"; }
names() { field "$1" | sed 's/ *([^)]*)//g; s/^/, /; s/$/, /'; }  # ", a, b, " without versions
for p in qt6-translations-l10n libqt6widgets6 libqt6network6 libglib2.0-0 libc6; do
  [[ $(names Depends) == *", $p, "* ]] || fail "Depends lacks $p: $(field Depends)"
done
for p in gvfs gvfs-backends gvfs-fuse gnome-keyring; do
  [[ $(names Recommends) == *", $p, "* ]] || fail "Recommends lacks $p: $(field Recommends)"
done
[ -n "$(field Homepage)" ] || fail "no Homepage"
[ -n "$(field Suggests)" ] || fail "no Suggests"
version=$(field Version)
# One version: the project's, the changelog's upstream part, the metainfo's release.
project=$(sed -n 's/^project(Zwilling VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
[ "${version%-*}" = "$project" ] || fail "package version $version, project version $project"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/zwilling usr/share/zwilling/zwilling-hilfe.html \
         usr/share/applications/de.haselwerk.zwilling.desktop usr/share/mime/packages/zwilling.xml \
         usr/share/icons/hicolor/scalable/apps/haselwerk-zwilling.svg \
         usr/share/icons/hicolor/48x48/apps/haselwerk-zwilling.png \
         usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml \
         usr/share/man/man1/zwilling.1.gz usr/share/man/de/man1/zwilling.1.gz \
         usr/share/doc/zwilling/copyright usr/share/doc/zwilling/changelog.Debian.gz; do
  [ -e "$root/$f" ] || fail "missing $f"
done
desktop-file-validate "$root/usr/share/applications/de.haselwerk.zwilling.desktop" || fail "desktop entry"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml" \
  >"$work/appstream.log" || { cat "$work/appstream.log"; fail "metainfo"; }
grep -q "<release version=\"$project\"" "$root/usr/share/metainfo/de.haselwerk.zwilling.metainfo.xml" \
  || fail "metainfo names another version than $project"
zcat "$root/usr/share/man/man1/zwilling.1.gz" | grep -q '^\.SH EXIT STATUS' || fail "English man page"
zcat "$root/usr/share/man/de/man1/zwilling.1.gz" | grep -q '^\.SH EXIT-STATUS' || fail "German man page"
! strings -a "$root/usr/bin/zwilling" | grep -qF "$work" || fail "the build path is in the program"

# A job run by the installed program, headless; --help and --version.
home=$work/home
mkdir -p "$home" "$work/src/sub" "$work/dst" "$work/jobs"
printf 'content' >"$work/src/sub/a.txt"
printf '[Check]\r\nWroteSuccesful=1\r\n\r\n[Optionen1]\r\nSektionVorhanden=1\r\nfilter=*.*\r\noptionen=4\r\nauswahl=0\r\nKeinErgebnisfenster1=1\r\nSource=%s\r\nDestination=%s\r\n\r\n[Einstellungen1]\r\nSektionVorhanden=1\r\nuebergeordneterorder=0\r\n\r\n[Allgemein]\r\nAnzahl=1\r\n' \
  "$work/src" "$work/dst" >"$work/jobs/Nacht.zwjob"
run() {
  env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
    "$root/usr/bin/zwilling" "$@"
}
status=0
run "$work/jobs/Nacht.zwjob" 2>"$work/stderr" || status=$?
[ "$status" -eq 0 ] || { cat "$work/stderr"; fail "installed program exited $status"; }
[ "$(cat "$work/dst/sub/a.txt")" = content ] || fail "the job did not copy"
[ -s "$work/jobs/Nacht.log" ] || fail "no run log beside the script"
run --help | grep -q '^Aufruf: zwilling' || fail "--help"
run --version | grep -q "^Zwilling $project" || fail "--version"
echo "package $(basename "$deb") checked"
