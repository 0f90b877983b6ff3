#!/usr/bin/env bash
# Checks what a user installs: the desktop entry, the metainfo and the man page
# validate; `cmake --install` puts every file in its place; the Debian package
# installs, starts from its installed path under Xvfb, and removes cleanly.
#   scripts/package-check.sh [BUILD_DIR]     (default build/, already built)
# Needs root for the package steps (apt-get install of the built .deb).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
cd "$root"

say() { printf 'package-check: %s\n' "$*"; }
fail() { printf 'package-check: FAILED: %s\n' "$*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
for tool in desktop-file-validate:desktop-file-utils appstreamcli:appstream lexgrog:man-db man:man-db \
  dpkg-shlibdeps:dpkg-dev xvfb-run:xvfb xdotool:xdotool; do
  command -v "${tool%%:*}" > /dev/null || missing+=("${tool#*:}")
done
if [ -n "${missing[*]:-}" ]; then
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

say "desktop entry"
desktop-file-validate data/corvane.desktop
say "metainfo"
appstreamcli validate --no-net --pedantic data/corvane.metainfo.xml
say "man page"
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l docs/corvane.1 2>&1 > /dev/null)
[ -z "$warnings" ] || fail "man reports: $warnings"
lexgrog docs/corvane.1 | grep -q 'corvane - desktop client' || fail "lexgrog finds no NAME line"

say "cmake --install to a temporary prefix"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null
expected=(
  bin/corvane
  share/applications/corvane.desktop
  share/metainfo/corvane.metainfo.xml
  share/icons/hicolor/scalable/apps/corvane.svg
  share/man/man1/corvane.1
  share/doc/corvane/README.md
  share/doc/corvane/help/wincorva/index.html
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/corvane.png")
done
for path in "${expected[@]}"; do
  [ -e "$prefix/$path" ] || fail "cmake --install did not install $path"
done
[ -x "$prefix/bin/corvane" ] || fail "the installed program is not executable"

if [ "$(id -u)" -ne 0 ]; then
  say "not root: the package steps are skipped"
  exit 0
fi

say "Debian package"
(cd "$build" && rm -f corvane_*.deb && cpack -G DEB > /dev/null)
deb=$(ls "$build"/corvane_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt: $(dpkg-deb -f "$deb" Depends)"
dpkg -s corvane > /dev/null 2>&1 && apt-get remove -y corvane > /dev/null
apt-get install -y --no-install-recommends "$deb" > /dev/null
[ -x /usr/bin/corvane ] || fail "the package did not install /usr/bin/corvane"
for path in "${expected[@]:1}"; do
  [ -e "/usr/$path" ] || fail "the package did not install /usr/$path"
done

say "starting the installed program under Xvfb"
home=$(mktemp -d)
mkdir -p "$home/XLN/TCP"
# A resolver configuration of its own: the start never asks the machine's nameserver.
printf 'nameserver 127.0.0.1\ndomain test.lan\n' > "$home/XLN/TCP/RESOLV.CFG"
HOME=$home XDG_DATA_HOME=$home/data EXCELAN=$home/XLN xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  /usr/bin/corvane &
  pid=$!
  for ((i = 0; i < 150; i++)); do
    if xdotool search --onlyvisible --name "^Corvane" > /dev/null 2>&1; then
      kill "$pid"; wait "$pid" 2> /dev/null
      exit 0
    fi
    kill -0 "$pid" 2> /dev/null || exit 1
    sleep 0.1
  done
  kill "$pid"
  exit 1
' || fail "the installed program showed no window"
rm -rf "$home"

say "removing the package"
apt-get remove -y corvane > /dev/null
[ ! -e /usr/bin/corvane ] || fail "/usr/bin/corvane is still there after removal"
[ ! -e /usr/share/applications/corvane.desktop ] || fail "the desktop entry is still there after removal"
say "all checks passed"
