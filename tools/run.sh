#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamarackDebuger6.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_TESTS=OFF -DTAMARACK_BENCH=OFF
cmake --build build -j "$(nproc)" --target TamarackDebuger6
exec ./build/src/ui/TamarackDebuger6
