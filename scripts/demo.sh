#!/bin/sh
# Sets up, builds and runs the host tool's tour of the simulated bench: only
# what the tool, the plug-ins and the simulator need (the tests are not built).
# Usage: scripts/demo.sh [output-dir]   (default: out/demo)
set -eu
cd "$(dirname "$0")/.."
out=${1:-out/demo}
sh scripts/setup.sh demo
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZVDS_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target zvds zvds_plugins zvds_visa_sim
./build/bin/zvds demo --out "$out"
