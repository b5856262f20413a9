#!/usr/bin/env bash
# Fuzzes one target for a given time: scripts/fuzz.sh project|svg|sound SECONDS [JOBS]
#
# Builds the libFuzzer targets with clang and the address and undefined-behaviour
# sanitizers in build-fuzz/, then runs the target on a working corpus in
# build-fuzz/corpus/TARGET seeded from fuzz/corpus/TARGET and fuzz/regressions/TARGET.
# Limits: 10 s per input, 2 GiB of memory. A crash, hang or leak leaves its input in
# build-fuzz/findings/TARGET; add it to fuzz/regressions/TARGET once fixed, and the test
# suite replays it on every build.
set -euo pipefail

target=${1:-}
seconds=${2:-}
jobs=${3:-1}
case "$target" in project|svg|sound) ;; *) echo "usage: $0 project|svg|sound SECONDS [JOBS]" >&2; exit 2 ;; esac
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 project|svg|sound SECONDS [JOBS]" >&2; exit 2; }

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j4 --target "orvane_fuzz_$target"

corpus="$build/corpus/$target"
findings="$build/findings/$target"
mkdir -p "$corpus" "$findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
      -artifact_prefix="$findings/")
if [ "$jobs" -gt 1 ]; then args+=(-jobs="$jobs" -workers="$jobs"); fi
# libFuzzer stops at once on a seed folder that does not exist: pass only those that do.
seeds=("$corpus")
for dir in "$root/fuzz/corpus/$target" "$root/fuzz/regressions/$target"; do
  if [ -d "$dir" ]; then seeds+=("$dir"); fi
done
exec "$build/fuzz/orvane_fuzz_$target" "${args[@]}" "${seeds[@]}"
