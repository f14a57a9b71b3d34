#!/bin/sh
# Installs what the Linux build and tests need, when it is missing (Debian, as root).
# dpkg-dev (dpkg-shlibdeps), lintian and fakeroot: building and checking the
# Debian package.
set -eu
packages="g++ make cmake libgtest-dev libgmock-dev libbenchmark-dev binutils python3 clang libclang-rt-14-dev
  libcli11-dev nlohmann-json3-dev dpkg-dev lintian fakeroot libcpp-httplib-dev nodejs chromium chromium-driver
  libpython3-dev python3-pyvisa python3-pyvisa-py python3-serial"
missing=""
for p in $packages; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
# zvds view fetches its page's scripts with npm at build time; some nodejs
# packages bring npm, Debian's ships it apart.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
if [ -n "$missing" ]; then
  echo "installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq $missing >/dev/null
fi
