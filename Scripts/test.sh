#!/usr/bin/env bash
# Builds everything and runs every test: the release build's whole suite, then the whole suite
# again in the sanitizer build (clang, AddressSanitizer, UndefinedBehaviorSanitizer; the same
# tree holds the libFuzzer targets), then the tests of
# the engine's own threads (the server lists' probe threads) in a ThreadSanitizer build. A failing
# suite does not stop the others: the script fails at the end, once every suite has reported.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# the tests that need an X server skip without Xvfb; the full run fails instead
export ZE_REQUIRE_XVFB=1

bash "$top/Scripts/build.sh" "$top/build"
cmake --build "$top/build" -j "$jobs"
failed=""
ctest --test-dir "$top/build" --output-on-failure -j "$jobs" || failed="$failed release"

bash "$top/Scripts/configure-sanitize.sh" "$top/build-sanitize"
cmake --build "$top/build-sanitize" -j "$jobs"
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs" || failed="$failed sanitizer"

bash "$top/Scripts/build.sh" "$top/build-tsan" -DZE_TSAN=ON
cmake --build "$top/build-tsan" -j "$jobs" --target GameAgentEnumTests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs" -R '^AgentEnum' || failed="$failed thread-sanitizer"
# the sound device's callback thread against the mixing thread
cmake --build "$top/build-tsan" -j "$jobs" --target SoundLibraryTests
TSAN_OPTIONS="halt_on_error=1" \
  ctest --test-dir "$top/build-tsan" --output-on-failure -j "$jobs" -R '^SoundLibraryTest\.' || failed="$failed thread-sanitizer-sound"

if [ -n "$failed" ]; then
  echo "test.sh: tests failed in:$failed" >&2
  exit 1
fi
