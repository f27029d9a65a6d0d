#!/usr/bin/env bash
# Installs the Debian packages the project needs to build and test, when any
# is missing. Quiet when everything is there. Needs root only to install.
#   scripts/install-deps.sh              the 64-bit build, its tests and tools
#   scripts/install-deps.sh --m32        also the 32-bit x86 build and its Mesa
#   scripts/install-deps.sh --windows    also the i686 Windows cross-compiler
#   scripts/install-deps.sh --wine       also wine, to run the Windows programs
# The extras may be combined; the i386 ones add the i386 architecture to
# dpkg first.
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
    googletest        # the sources, built in the tree by the 32-bit build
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

# The 32-bit x86 Linux build (run-tests.sh --m32): the compiler's 32-bit
# libraries and the i386 builds of what the tests and tools link or open.
M32_PACKAGES=(
    g++-multilib
    libegl-dev:i386
    libgl-dev:i386
    libpng-dev:i386
    libegl-mesa0:i386
    libgl1-mesa-dri:i386
)

# The Windows DLL (build-windows.sh): the i686 mingw-w64 compiler with the
# Win32 thread model, whose runtime needs no thread library.
WINDOWS_PACKAGES=(
    g++-mingw-w64-i686-win32
    binutils-mingw-w64-i686
)

# Running the Windows loader program (build-windows.sh, when present).
WINE_PACKAGES=(
    wine
    wine32:i386
)

wanted=("${PACKAGES[@]}")
for arg in "$@"; do
    case "$arg" in
      --m32)     wanted+=("${M32_PACKAGES[@]}") ;;
      --windows) wanted+=("${WINDOWS_PACKAGES[@]}") ;;
      --wine)    wanted+=("${WINE_PACKAGES[@]}") ;;
      *) echo "usage: $0 [--m32] [--windows] [--wine]" >&2; exit 2 ;;
    esac
done

# A name without an architecture means the machine's own (once the i386
# twins are installed a bare name answers for both), or the one package of
# that name when it is architecture-independent.
native=$(dpkg --print-architecture)
missing=()
for pkg in "${wanted[@]}"; do
    status=""
    [[ $pkg == *:* ]] || status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg:$native" 2>/dev/null || true)
    if [[ -z $status && ( $pkg == *:* || $(dpkg-query -W -f='${Architecture}' "$pkg" 2>/dev/null) == all ) ]]; then
        status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
    fi
    if [[ "$status" != "installed" ]]; then
        missing+=("$pkg")
    fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
    exit 0
fi

add_i386=0
if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386=1
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "install-deps: missing packages: ${missing[*]}" >&2
    if [[ $add_i386 -eq 1 ]]; then
        echo "install-deps: run as root, or: sudo dpkg --add-architecture i386 && sudo apt-get update" >&2
        echo "install-deps:   && sudo apt-get install ${missing[*]}" >&2
    else
        echo "install-deps: run as root, or: sudo apt-get install ${missing[*]}" >&2
    fi
    exit 1
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
if [[ $add_i386 -eq 1 ]]; then
    dpkg --add-architecture i386
fi
# Waits for another apt run to finish rather than failing on its lock. Never
# removes a package: an i386 package whose amd64 twin cannot be brought to
# the same version stops the install instead of taking the 64-bit build's
# packages away (the amd64 twins are upgraded in place when they can be).
apt_opts=(-o DPkg::Lock::Timeout=600)
apt-get "${apt_opts[@]}" update -qq </dev/null
apt-get "${apt_opts[@]}" install -y -qq --no-install-recommends --no-remove "${missing[@]}" </dev/null
