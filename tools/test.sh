#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: a normal build (warnings are errors),
# then one with AddressSanitizer and UndefinedBehaviorSanitizer, then the machine, display and CD
# test programs, the front end's power cycle and the debug windows under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_UI=ON -DTAMARACK_TESTS=ON \
    -DTAMARACK_BENCH=ON -DTAMARACK_WERROR=ON
cmake --build build -j "$jobs"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j "$jobs")

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAMARACK_SANITIZE=ON -DTAMARACK_BENCH=OFF
cmake --build build-asan -j "$jobs"
(cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
    UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --timeout 300 -j "$jobs")

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_TSAN=ON -DTAMARACK_BENCH=OFF
cmake --build build-tsan -j "$jobs" --target ui_tests machine_tests display_tests cd_tests
(cd build-tsan && ctest --output-on-failure --timeout 300 -j "$jobs" -L tsan)
