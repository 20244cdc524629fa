#!/usr/bin/env bash
# Builds everything and runs every test: the release build's whole suite, then the
# sanitizer build of the parsers and decoders.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# the tests that need an X server skip without Xvfb; the full run fails instead
export ZE_REQUIRE_XVFB=1

bash "$top/Scripts/build.sh" "$top/build"
cmake --build "$top/build" -j "$jobs"
ctest --test-dir "$top/build" --output-on-failure -j "$jobs"

bash "$top/Scripts/build.sh" "$top/build-sanitize" -DZE_SANITIZE=ON
cmake --build "$top/build-sanitize" -j "$jobs" --target sanitize_tests
ctest --test-dir "$top/build-sanitize" --output-on-failure -j "$jobs" -L sanitize
