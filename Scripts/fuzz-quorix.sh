#!/usr/bin/env bash
# Builds the Quorix fuzz target in the sanitizer tree (clang, libFuzzer, ASan, UBSan, on the
# plug-in's objects as that tree builds them for the tests) and runs it.
#   fuzz-quorix.sh [--build | --run] [seconds] [workdir]   (workdir: the sanitizer tree, build-sanitize)
# --build only builds, --run only runs what was built; by default it does both.
# Seeds: the MPEG test vectors of Tests/Data/mpeg. The corpus stays in
# <workdir>/Fuzz/QuorixFuzz.run/corpus between runs. Exits non-zero on a finding; the crashing
# input is left in that directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/Scripts/stage.sh"
phase=$(fuzz_phase "${1:-}")
[ "$phase" = all ] || shift
seconds=${1:-60}
work=${2:-$top/build-sanitize}
data=$top/Tests/Data

build() {
  bash "$top/Scripts/configure-sanitize.sh" "$work" || return
  cmake --build "$work" -j "$(nproc)" --target QuorixFuzz
}
[ "$phase" = run ] || stage "fuzz Quorix: build" build
[ "$phase" != build ] || exit 0

run=$work/Fuzz/QuorixFuzz.run
mkdir -p "$run/corpus" "$run/seeds"
# Seeds are cut to their first 16 kB: enough frames for every path, quick to run.
for f in "$data"/mpeg/*.bit "$data"/mpeg/fuzz/*; do
  head -c 16384 "$f" > "$run/seeds/$(basename "$f")"
done

cd "$run"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1 \
  stage "fuzz Quorix: run" "$work/Fuzz/QuorixFuzz" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 corpus seeds
