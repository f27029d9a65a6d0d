#!/usr/bin/env bash
# Cross-builds the 32-bit Windows DLL, arrayspu.dll, with Debian's mingw-w64
# into build-windows/, with the loader program win_loader.exe beside it, and
# checks it: its export table against the Linux library's export list (the
# Linux library is built in build/ when needed) and, where wine is
# installed, the loader program's run of the DLL.
#   scripts/build-windows.sh          the DLL and its checks (the loader program runs if wine is there)
#   scripts/build-windows.sh --wine   installs wine first, so that the loader program runs
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

extras=(--windows)
case "${1:-}" in
  "")     ;;
  --wine) extras+=(--wine) ;;
  *) echo "usage: $0 [--wine]" >&2; exit 2 ;;
esac
bash "$root/scripts/install-deps.sh" "${extras[@]}"

# The Linux library whose exports the DLL must match.
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
ninja -C "$root/build" arrayspu

cmake -S "$root" -B "$root/build-windows" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
    -DZV_LINUX_LIBRARY="$root/build/libarrayspu.so" >/dev/null
ninja -C "$root/build-windows"
cd "$root/build-windows"
ctest --output-on-failure
if ctest -N | grep -q win_loader; then
    echo "build-windows: the loader program ran the DLL under $(wine --version)"
else
    echo "build-windows: wine is not installed: the loader program was built, not run" \
         "(scripts/build-windows.sh --wine installs it)"
fi
