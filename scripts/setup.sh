#!/bin/sh
# Installs what is missing (Debian, as root). Usage: scripts/setup.sh [demo]
#   demo: what the tool, the plug-ins and the simulator need to build and run
#         (the compiler, CMake, CLI11, nlohmann-json, cpp-httplib, and npm for
#         the view's page);
#   (none): that and what the tests need too: GoogleTest, Google Benchmark,
#         clang and its sanitizer runtime (fuzzing), Chromium and its driver
#         (the view's page), Python with pyvisa-py (our VISA library over it),
#         and dpkg-dev, lintian and fakeroot (building and checking the Debian
#         package).
set -eu
packages="g++ make cmake libcli11-dev nlohmann-json3-dev libcpp-httplib-dev nodejs"
if [ "${1:-}" != demo ]; then
  packages="$packages libgtest-dev libgmock-dev libbenchmark-dev binutils python3 clang
    libclang-rt-14-dev dpkg-dev lintian fakeroot chromium chromium-driver
    libpython3-dev python3-pyvisa python3-pyvisa-py python3-serial"
fi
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
