#!/usr/bin/env bash
# Installs the build into a temporary prefix and builds and runs the
# consumer example against it, through CMake's find_package and through
# pkg-config. With --deb it also builds the Debian package, installs it with
# dpkg, builds the example against the system copy, and removes the package.
#   scripts/check-install.sh [--deb]      (after scripts/run-tests.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
[[ -f $build/build.ninja ]] || { echo "check-install: build first (scripts/run-tests.sh)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null
echo "check-install: installed into a temporary prefix:"
(cd "$prefix" && find . -type f -o -type l | grep -v '/include/' | sort | sed 's/^/  /')

# An installed tool loads the installed plug-in.
"$prefix/bin/spuinfo" | grep -q "plug-in: *$prefix/" || { echo "check-install: spuinfo did not load the installed plug-in" >&2; exit 1; }

cmake -S "$root/examples/consumer" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
ninja -C "$work/cmake" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libarrayspu.so.1' | head -1)")
LD_LIBRARY_PATH=$libdir "$work/cmake/consumer"
echo "check-install: find_package consumer passed"

export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/pc-consumer" "$root/examples/consumer/main.cpp" $(pkg-config --cflags --libs arrayspu)
LD_LIBRARY_PATH=$libdir "$work/pc-consumer"
echo "check-install: pkg-config consumer passed"

if [[ "${1:-}" == "--deb" ]]; then
    (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
    deb=$(ls "$work"/arrayspu_*.deb)
    echo "check-install: built $(basename "$deb")"
    dpkg-deb -f "$deb" Depends | sed 's/^/  Depends: /'
    if dpkg-query -W -f='${Status}' arrayspu 2>/dev/null | grep -q installed; then
        echo "check-install: arrayspu is installed on this system already; leaving it alone" >&2
        exit 1
    fi
    trap 'dpkg -r arrayspu >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
    dpkg -i "$deb" >/dev/null
    unset PKG_CONFIG_PATH
    cmake -S "$root/examples/consumer" -B "$work/system" -G Ninja >/dev/null
    ninja -C "$work/system" >/dev/null
    "$work/system/consumer"
    c++ -std=c++20 -o "$work/pc-system" "$root/examples/consumer/main.cpp" $(pkg-config --cflags --libs arrayspu)
    "$work/pc-system"
    echo "check-install: the Debian package's consumer passed (find_package and pkg-config)"
fi
echo "check-install: 2 passed, 0 failed"
