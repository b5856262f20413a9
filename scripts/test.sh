#!/usr/bin/env bash
# Installs what is missing, builds Orvane with its tests, runs every test, then the
# sanitizer job (scripts/sanitize.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=ON >/dev/null
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs" --timeout 900
# The sanitizer job: the tests that guard threads, buffers and files, and the frame check,
# under the address, undefined-behaviour and thread sanitizers.
bash scripts/sanitize.sh
