#!/usr/bin/env bash
# Builds the Quorix fuzz target with clang (libFuzzer, ASan, UBSan) and runs it.
#   fuzz-quorix.sh [seconds] [workdir]
# Seeds: the MPEG test vectors (ZE_TESTDATA_DIR, default ../shared/testdata beside the
# repository). Exits non-zero on a finding; the crashing input is left in the workdir.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${2:-$top/build-fuzz}
data=${ZE_TESTDATA_DIR:-$top/../shared/testdata}
mkdir -p "$work/corpus" "$work/seeds"

srcs=$(ls "$top"/Sources/Quorix/*.cpp)
clang++ -std=c++17 -O1 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined \
  -fno-sanitize-recover=undefined -fno-omit-frame-pointer -DQUORIX_BUILD \
  -I "$top/Sources/Quorix" "$top/Tests/Quorix/Fuzz/QuorixFuzz.cpp" $srcs -o "$work/QuorixFuzz"

if [ -d "$data/mpeg" ]; then
  # Seeds are cut to their first 16 kB: enough frames for every path, quick to run.
  for f in "$data"/mpeg/*.bit "$data"/mpeg/*.mp3 "$data"/mpeg/fuzz/*; do
    [ -f "$f" ] && head -c 16384 "$f" > "$work/seeds/$(basename "$f")"
  done
else
  echo "fuzz-quorix: no test vectors at $data; starting from an empty corpus"
fi

cd "$work"
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1 \
  ./QuorixFuzz -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus seeds
