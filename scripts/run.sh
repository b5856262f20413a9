#!/usr/bin/env bash
# Installs what is missing, builds Orvane and starts it. With no display it renders
# a frame of the demo project headless instead ("orvane-demo.png" in this folder).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" --target orvane
if [ $# -gt 0 ]; then
  exec ./build/orvane "$@"
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/orvane
else
  exec ./build/orvane --frame orvane-demo.png
fi
