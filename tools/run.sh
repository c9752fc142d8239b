#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamarackDebuger6.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build-run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_UI=ON -DTAMARACK_TESTS=OFF \
    -DTAMARACK_BENCH=OFF
cmake --build build-run -j "$(nproc)" --target TamarackDebuger6
exec ./build-run/src/ui/TamarackDebuger6
