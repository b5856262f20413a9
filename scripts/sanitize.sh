#!/usr/bin/env bash
# The sanitizer job. Builds Orvane again in folders of its own and runs, under
#  - the address and undefined-behaviour sanitizers (build-asan, unoptimised): the render
#    and export, document and sound tests, which guard the threads, buffers and files;
#  - the thread sanitizer (build-tsan, -O1): the render and export, document and sound
#    tests (the frame's pool, the background load, the spectrum's thread and the hand-offs
#    to the window's thread);
#  - both: the frame check against the release build's frames, byte for byte (every look
#    at three sizes and runs of consecutive frames, on one thread, the pool, three render
#    threads at once and fresh threads).
# `bash scripts/sanitize.sh all` runs the whole test suite under the address sanitizer
# instead, and adds the self test and `--frame` of every look, compared byte for byte with
# the release build's picture, under both sanitizers (it builds the whole program twice).
#
# Any report fails the job. Leak reports are suppressed only for memory that third-party
# libraries keep (scripts/sanitizer-leaks.supp), thread reports only for calls made inside
# libraries the sanitizer cannot see into (scripts/sanitizer-threads.supp).
# scripts/test.sh runs it after the normal suite; it compares with the release build in
# build-test, which it builds first when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
scope=${1:-tests}
case $scope in
  tests | all) ;;
  *)
    echo "usage: bash scripts/sanitize.sh [all]" >&2
    exit 2
    ;;
esac

configure() { # folder, optimisation, sanitizer flags
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Sanitize -DCMAKE_CXX_FLAGS_SANITIZE="$2 -g1" \
    -DCMAKE_CXX_FLAGS="$3 -fno-omit-frame-pointer" -DCMAKE_EXE_LINKER_FLAGS="$3" \
    -DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=OFF -DORVANE_FRAME_TWIN=OFF >/dev/null
}

release_check=build-test/tests/render/framecheck/orvane_framecheck
if [ ! -x build-test/orvane ] || [ ! -x "$release_check" ]; then
  cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=ON >/dev/null
  cmake --build build-test -j "$jobs" --target orvane orvane_framecheck
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

looks=(clean phosphor "green scope" "amber scope" neon "film grain" "soft glow")
sizes=(640x360 777x501 1920x1080)
frame() { # executable, picture, look, size
  "$1" --frame "$2" --time 2.5 --look "$3" --canvas "$4" >/dev/null
}
if [ "$scope" = all ]; then
  for look in "${looks[@]}"; do
    for size in "${sizes[@]}"; do frame build-test/orvane "$scratch/release $look $size.png" "$look" "$size"; done
  done
fi

# `--frame` of every look by a sanitizer build, two at once, each byte for byte the
# release build's picture.
same_pictures() { # build folder
  local failed=0 look size run
  for look in "${looks[@]}"; do
    for size in "${sizes[@]}"; do
      for run in 1 2; do frame "$1/orvane" "$scratch/$1 $look $size $run.png" "$look" "$size" & done
      wait
      for run in 1 2; do
        if ! cmp -s "$scratch/release $look $size.png" "$scratch/$1 $look $size $run.png"; then
          echo "$1: --frame --look \"$look\" --canvas $size differs from the release build's picture" >&2
          failed=1
        fi
      done
    done
  done
  return $failed
}

echo "== address and undefined-behaviour sanitizers (build-asan)"
configure build-asan -O0 "-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=undefined,float-cast-overflow"
export ASAN_OPTIONS="detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
if [ "$scope" = all ]; then
  cmake --build build-asan -j "$jobs"
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900
  build-asan/orvane --selftest "$scratch/selftest" >"$scratch/selftest.txt" || {
    cat "$scratch/selftest.txt" >&2
    echo "build-asan: the self test failed" >&2
    exit 1
  }
else
  cmake --build build-asan -j "$jobs" --target orvane_render_tests orvane_document_tests orvane_sound_tests \
    orvane_framecheck
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -L '^(render|document|sound)$'
fi
build-asan/tests/render/framecheck/orvane_framecheck --against "$release_check"
[ "$scope" != all ] || same_pictures build-asan
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== thread sanitizer (build-tsan)"
configure build-tsan -O1 "-fsanitize=thread"
export TSAN_OPTIONS="suppressions=$root/scripts/sanitizer-threads.supp:halt_on_error=1:second_deadlock_stack=1"
cmake --build build-tsan -j "$jobs" --target orvane_render_tests orvane_document_tests orvane_sound_tests \
  orvane_framecheck $([ "$scope" != all ] || echo orvane)
ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 900 -L '^(render|document|sound)$'
build-tsan/tests/render/framecheck/orvane_framecheck --against "$release_check"
[ "$scope" != all ] || same_pictures build-tsan
echo "sanitizer job: every check passed"
