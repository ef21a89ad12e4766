#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev libpcre2-dev libssl-dev nlohmann-json3-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev libmd4c-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev  # test-only: the reference renderer
  xvfb xauth xdotool ccache
  x11-utils  # test-only: xprop reads a window's transient parent
  libxcb-keysyms1-dev  # the global hot key's X grab
  dbus-daemon dbus-session-bus-common  # test-only: private session buses for the portal's and the tray's fakes
  at-spi2-core  # test-only: the accessibility bus the screen-reader test and the pause benchmark use
  tzdata  # test-only: the named zones (Berlin, Tokyo, New York) the tests run in
)
# One query for all: a start with nothing to install should not wait on a query per package.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null | awk '$1 == "ii" {print $2}' || true)
missing=()
for p in "${packages[@]}"; do
  [[ $'\n'$installed$'\n' == *$'\n'$p$'\n'* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
