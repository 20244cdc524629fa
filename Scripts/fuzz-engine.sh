#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang (ASan, UBSan) and runs each for its share
# of the time, seeded by its seed program where it has one.
#   fuzz-engine.sh [seconds] [workdir]
# Exits non-zero on a finding; the crashing input is left in the target's work directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
work=${2:-$top/build-fuzz-engine}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$top" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZE_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$work" -j "$(nproc)" --target fuzz_targets

mapfile -t targets < <(grep -v '^$' "$work/Fuzz/targets.txt" || true)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-engine: no fuzz targets"
  exit 0
fi
share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
for t in "${targets[@]}"; do
  dir="$work/Fuzz/$t.run"
  rm -rf "$dir/seeds"
  mkdir -p "$dir/corpus" "$dir/seeds"
  if [ -x "$work/Fuzz/${t}Seeds" ]; then
    "$work/Fuzz/${t}Seeds" "$dir/seeds"
  fi
  echo "=== $t: $share s, $(ls "$dir/seeds" | wc -l) seeds"
  # the targets' own output (a translator's error messages) is dropped; findings still show
  (cd "$dir" && "$work/Fuzz/$t" -max_total_time="$share" -max_len=65536 -timeout=20 \
     -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 corpus seeds)
done
