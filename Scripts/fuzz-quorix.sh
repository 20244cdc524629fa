#!/usr/bin/env bash
# Builds the Quorix fuzz target with clang (libFuzzer, ASan, UBSan) and runs it.
#   fuzz-quorix.sh [seconds] [workdir]
# Seeds: the MPEG test vectors of Tests/Data/mpeg. Exits non-zero on a finding; the crashing
# input is left in the workdir.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${2:-$top/build-fuzz}
data=$top/Tests/Data
mkdir -p "$work/corpus" "$work/seeds"

srcs=$(ls "$top"/Sources/Quorix/*.cpp)
clang++ -std=c++17 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer -DQUORIX_BUILD \
  -I "$top/Sources/Quorix" "$top/Tests/Quorix/Fuzz/QuorixFuzz.cpp" $srcs -o "$work/QuorixFuzz"

# Seeds are cut to their first 16 kB: enough frames for every path, quick to run.
for f in "$data"/mpeg/*.bit "$data"/mpeg/fuzz/*; do
  head -c 16384 "$f" > "$work/seeds/$(basename "$f")"
done

cd "$work"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1 \
  ./QuorixFuzz -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus seeds
