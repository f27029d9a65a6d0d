#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test, when any
# is missing. Quiet when everything is there. Needs root only to install.
set -euo pipefail

# Every package the project needs, in one place.
PACKAGES=(
    cmake
    ninja-build
    g++
    pkg-config
    binutils          # nm, readelf
    python3
    libgtest-dev
    libgmock-dev
    googletest
    libbenchmark-dev
    libpng-dev
    clang
    libclang-rt-14-dev
    libegl-dev
    libgl-dev
    mesa-common-dev
    libegl-mesa0      # surfaceless EGL platform
    libgl1-mesa-dri   # llvmpipe
    piglit            # GL test suite run through the preload (run-piglit.sh)
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    if [[ "$status" != "installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
apt-get update -qq </dev/null
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
