#!/usr/bin/env bash
# Installs everything Corvane needs to build, test and run on Debian 12 (as root).
# Safe to run again: apt skips what is already there.
#   scripts/setup.sh            build, test and run
#   scripts/setup.sh --bench    also the newsreaders the scan benchmark measures against
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config git
  libgmime-3.0-dev libxml2-dev libsecret-1-dev libmagic-dev zlib1g-dev libpcre2-dev
  qt6-base-dev libqt6printsupport6 qt6-qpa-plugins libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # running without a display, screenshots
  xvfb xauth x11-apps imagemagick fonts-dejavu-core fonts-ipafont-gothic xdotool
  # the local server stack used by the integration tests and the demo
  inn2 dovecot-pop3d postfix dnsmasq-base xinetd bind9-dnsutils busybox
  # a private session bus for the test of a second start handing over its link
  dbus-daemon
  # a screen reader's view of the program: the accessibility bus and its Python bindings
  at-spi2-core python3-pyatspi
  # the keyring tests' own Secret Service, in a session of their own (dbus-run-session)
  gnome-keyring
  # interoperability checks
  python3 procps iproute2 openssl
  # printed pages read back as text
  poppler-utils
)
if [ "${1:-}" = --bench ]; then
  # the whole-process scan's peers (slrn runs under script, from bsdutils)
  packages+=(slrn tin bsdutils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

export DEBIAN_FRONTEND=noninteractive
# Keep daemons from starting while they are installed; the test stack starts its own.
created_policy=0
if [ ! -e /usr/sbin/policy-rc.d ]; then
  printf '#!/bin/sh\nexit 101\n' > /usr/sbin/policy-rc.d
  chmod +x /usr/sbin/policy-rc.d
  created_policy=1
fi
echo "postfix postfix/main_mailer_type select No configuration" | debconf-set-selections
grep -q '^usenet:' /etc/aliases 2>/dev/null || echo 'usenet: root' >> /etc/aliases
unset INNCONF || true

apt_opts=(-y --no-install-recommends -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confnew)
apt-get update
if ! apt-get install "${apt_opts[@]}" "${missing[@]}"; then
  # inn2's postinst fails when the host name has no domain: give inn.conf one and finish.
  if [ -f /etc/news/inn.conf ] && ! grep -q '^domain:' /etc/news/inn.conf; then
    echo 'domain: test.lan' >> /etc/news/inn.conf
  fi
  dpkg --configure -a --force-confdef --force-confnew
  apt-get install "${apt_opts[@]}" "${missing[@]}"
fi
[ $created_policy -eq 1 ] && rm -f /usr/sbin/policy-rc.d
exit 0
