#!/usr/bin/env bash
# Builds everything and runs every test: the release build (the benchmark programs too, as the
# README's first command builds them) and its whole suite, each benchmark program once with its
# shortest settings (Scripts/benchmarks.sh: no figure is checked, only that each runs to its
# end), then the whole suite again in the sanitizer build (clang, AddressSanitizer,
# UndefinedBehaviorSanitizer; the same tree holds the libFuzzer targets), then the tests of the
# engine's own threads (the server lists' probe threads, the sound device's callback thread) in a
# ThreadSanitizer build. A failing suite does not stop the others: the script fails at the end,
# once every suite has reported. Each build and test run is a timed
# stage (Scripts/stage.sh). With ZE_LINE_TABLES=ON in the environment (CI) the release tree carries
# line tables only (the CMake option of that name).
#   test.sh [step...]   the steps named, in the order given (by default all, in this order):
#                       release-build release-tests benchmarks sanitizer-build sanitizer-tests
#                       tsan-build tsan-tests
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/Scripts/stage.sh"
jobs=$(nproc)
# test slots: a computing test takes two, a host test waiting on its processes one (ze_add_test)
slots=$((2 * jobs))
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# the tests that need an X server skip without Xvfb; the full run fails instead
export ZE_REQUIRE_XVFB=1

build() {
  local dir=$1
  shift
  "$@" || return
  cmake --build "$dir" -j "$jobs"
}

release_build() {
  build "$top/build" bash "$top/Scripts/build.sh" "$top/build" -DZE_BENCHMARKS=ON \
    -DZE_LINE_TABLES="${ZE_LINE_TABLES:-OFF}"
}
# Runs a tree's tests: run_tests DIR CTEST-ARGS... A failure's test names are printed after the
# run and, when ZE_FAILED_TESTS names a file, appended to it, so that the end of a long log (the
# CI run prints that file after its stage times) still says which tests failed.
run_tests() {
  local dir=$1 status=0 failed_log
  shift
  failed_log="$dir/Testing/Temporary/LastTestsFailed.log"
  rm -f "$failed_log"
  ctest --test-dir "$dir" --output-on-failure "$@" || status=$?
  if [ $status -ne 0 ] && [ -f "$failed_log" ]; then
    { echo "failed in $(basename "$dir"):"; awk '{ sub(/^[0-9]+:/, "  "); print }' "$failed_log"; } |
      tee -a "${ZE_FAILED_TESTS:-/dev/null}" >&2
  fi
  return $status
}
release_tests() {
  run_tests "$top/build" -j "$slots"
}
benchmarks() {
  bash "$top/Scripts/benchmarks.sh" "$top/build"
}
sanitizer_build() {
  build "$top/build-sanitize" bash "$top/Scripts/configure-sanitize.sh" "$top/build-sanitize"
}
sanitizer_tests() {
  run_tests "$top/build-sanitize" -j "$slots"
}
# The two programs with the threads' tests: the server lists' and the sound device's (its
# callback thread against the mixing thread).
tsan_build() {
  bash "$top/Scripts/build.sh" "$top/build-tsan" -DZE_TSAN=ON || return
  cmake --build "$top/build-tsan" -j "$jobs" --target GameAgentEnumTests SoundLibraryTests
}
tsan_tests() {
  local status=0
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    run_tests "$top/build-tsan" -j "$jobs" -R '^GameAgentEnumTests\.' || status=1
  TSAN_OPTIONS="halt_on_error=1" run_tests "$top/build-tsan" -j "$jobs" -R '^SoundLibraryTests\.' || status=1
  return $status
}

steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(release-build release-tests benchmarks sanitizer-build sanitizer-tests tsan-build tsan-tests)
failed=""
for step in "${steps[@]}"; do
  case $step in
    release-build)   stage "release: build" release_build ;;
    release-tests)   stage "release: tests" release_tests || failed="$failed release" ;;
    benchmarks)      stage "release: benchmarks" benchmarks || failed="$failed benchmarks" ;;
    sanitizer-build) stage "sanitizer: build" sanitizer_build ;;
    sanitizer-tests) stage "sanitizer: tests" sanitizer_tests || failed="$failed sanitizer" ;;
    tsan-build)      stage "thread sanitizer: build" tsan_build ;;
    tsan-tests)      stage "thread sanitizer: tests" tsan_tests || failed="$failed thread-sanitizer" ;;
    *) echo "test.sh: no step '$step'" >&2; exit 2 ;;
  esac
done

if [ -n "$failed" ]; then
  echo "test.sh: tests failed in:$failed" >&2
  exit 1
fi
