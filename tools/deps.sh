#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing: those the build, the tests and the program
# need, or with "program" only those building and running the program needs. As root it installs
# them itself; as another user through sudo, and where that cannot be done it prints the
# apt-get lines to run as root and fails. Nothing missing: it asks nobody for anything.
set -euo pipefail
program_packages=(cmake ninja-build g++ pkg-config qt6-base-dev libcdio-dev libcue-dev fonts-noto-cjk)
test_packages=(
    libgtest-dev libgmock-dev libbenchmark-dev libpng-dev zlib1g-dev
    binutils-sh-elf binutils-m68k-linux-gnu
    xvfb xauth
    # the fixed-pitch families the form and screenshot tests run under
    fonts-noto-mono fonts-dejavu-core fonts-liberation fonts-freefont-ttf
)
case "${1:-all}" in
    all) packages=("${program_packages[@]}" "${test_packages[@]}") ;;
    program) packages=("${program_packages[@]}") ;;
    *) echo "usage: bash tools/deps.sh [program]" >&2; exit 2 ;;
esac

# One query for all: packages dpkg has never heard of come back on stderr only.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
    awk '$NF == "installed" { print $1 }') || true
missing=()
for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install=(apt-get install -y -q --no-install-recommends "${missing[@]}")
if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    "${install[@]}"
    exit 0
fi
echo "Missing packages: ${missing[*]}" >&2
if command -v sudo >/dev/null && echo "Installing them through sudo." >&2 &&
    sudo apt-get update -q && sudo "${install[@]}"; then
    exit 0
fi
echo "Could not install them. Run these as root, then run the command again:" >&2
echo "    apt-get update" >&2
echo "    ${install[*]}" >&2
exit 1
