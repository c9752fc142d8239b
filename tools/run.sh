#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamarackDebuger6, or the program named first
# (TamarackDbuger), with the rest of the arguments. The build and the program run as the user who
# typed the command (typed through sudo, only the packages are installed as root), the program in
# the directory the command was typed in.
set -euo pipefail
program=${1:-TamarackDebuger6}
case "$program" in
    TamarackDebuger6 | TamarackDbuger) shift $(($# > 0)) ;;
    *) echo "usage: bash tools/run.sh [TamarackDebuger6 | TamarackDbuger] [arguments...]" >&2; exit 2 ;;
esac
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

bash "$src/tools/deps.sh" program

# Typed with sudo: the build and the program belong to the user who typed it.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    exec sudo -H -u "$SUDO_USER" --preserve-env=DISPLAY,XAUTHORITY,WAYLAND_DISPLAY,XDG_RUNTIME_DIR \
        bash "$src/tools/run.sh" "$program" "$@"
fi

# The build goes to build-run in the checkout when this user owns the checkout and everything in
# build-run, otherwise (a checkout or a build of another user, root's too) to this user's cache.
build=$src/build-run
foreign=
[ -e "$build" ] && foreign=$(find "$build" ! -user "$(id -u)" -print -quit 2>/dev/null || echo "$build")
if [ ! -O "$src" ] || [ -n "$foreign" ]; then
    build=${XDG_CACHE_HOME:-$HOME/.cache}/tamarack/build-run-$(basename "$src")-$(
        printf '%s' "$src" | md5sum | cut -c1-8)
    echo "The checkout or its build-run is another user's: building in $build" >&2
fi

# Configured once; later the build itself re-runs CMake when a CMake file has changed. A build
# folder of a checkout that has moved since is configured anew.
if [ ! -f "$build/build.ninja" ] ||
    ! grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$src" "$build/CMakeCache.txt" 2>/dev/null; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMARACK_UI=ON \
        -DTAMARACK_TESTS=OFF -DTAMARACK_BENCH=OFF
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$build" --target "$program"
exec "$build/src/ui/$program" "$@"
