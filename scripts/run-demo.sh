#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the demo that
# draws a scene through the array stage and with Mesa's own arrays and
# compares the images (options: see build/tools/demo --help).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
ninja -C "$root/build"
"$root/build/tools/demo" "$@"
