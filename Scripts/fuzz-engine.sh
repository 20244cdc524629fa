#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang (ASan, UBSan) in the sanitizer tree and runs
# each for its share of the time, seeded by its seed program where it has one.
#   fuzz-engine.sh [--build | --run] [seconds] [workdir]   (workdir: the sanitizer tree, build-sanitize)
# --build only builds, --run only runs what was built; by default it does both.
# Each target keeps its corpus in <workdir>/Fuzz/<target>.run/corpus, so a later run starts
# where the last one ended, and the figures of its last run in <target>.run/last ("seconds
# executions new-entries"). The time is shared by need: a quarter of it in even first turns of
# at least two seconds (a target that starts engine parts, writes its assets and runs its seeds
# takes up to a second or two of that before it fuzzes), the rest by weight, where a slow
# reader (few executions a second in the last run) weighs more and a target whose corpus grew
# neither in its first turn nor in the last run weighs less.
# The run ends with each target's seconds, executions, executions a second, new corpus entries
# and corpus size.
# Exits non-zero on a finding; the crashing input is left in the target's work directory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/Scripts/stage.sh"
phase=$(fuzz_phase "${1:-}")
[ "$phase" = all ] || shift
seconds=${1:-60}
work=${2:-$top/build-sanitize}
build() {
  bash "$top/Scripts/configure-sanitize.sh" "$work" || return
  cmake --build "$work" -j "$(nproc)" --target fuzz_targets
}
[ "$phase" = run ] || stage "fuzz engine: build" build
[ "$phase" != build ] || exit 0

mapfile -t targets < <(grep -v '^$' "$work/Fuzz/targets.txt" || true)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz-engine: no fuzz targets"
  exit 0
fi
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# The weight of a target for its second turn: 4, halved when its corpus grew neither in its
# first turn nor in the last run, doubled below 100 executions a second and again below 20. The
# rate is the last run's where there is one: a first turn of a second or two is mostly start-up.
weight() {
  local last="0 0 0"
  [ -s "$1/last" ] && last=$(cat "$1/last")
  awk -v last="$last" '{ split(last, l, " "); w = 4; if ($3 == 0 && l[3] == 0) w /= 2;
                         rate = l[1] > 0 ? l[2] / l[1] : ($1 > 0 ? $2 / $1 : 0);
                         if (rate < 100) w *= 2; if (rate < 20) w *= 2; print w }' "$1/turns"
}

# One turn of a target: runs it, adds the turn's figures to the run's totals in <dir>/turns.
fuzz_turn() {
  local t=$1 dir=$2 share=$3 log
  log="$dir/turn.log"
  echo "=== $t: $share s"
  # the targets' own output (a translator's error messages) is dropped; findings still show
  if ! (cd "$dir" && "$work/Fuzz/$t" -max_total_time="$share" -max_len=65536 -timeout=20 \
         -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 corpus seeds) >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz-engine: $t found a fault; the input is in $dir"
    return 1
  fi
  awk -v s="$share" '/stat::number_of_executed_units/ { e = $2 } /stat::new_units_added/ { n = $2 }
                     END { print s, e + 0, n + 0 }' "$log" >>"$dir/turns"
}

# Every target's seeds and first turn, then the second turns by weight; the first finding ends it.
fuzz_all() {
  local first rest t dir share total_weight=0
  local -A weights
  first=$(( seconds / (4 * ${#targets[@]}) ))
  [ "$first" -ge 2 ] || first=2
  rest=$(( seconds - first * ${#targets[@]} ))
  [ "$rest" -ge 0 ] || rest=0
  for t in "${targets[@]}"; do
    dir="$work/Fuzz/$t.run"
    rm -rf "$dir/seeds" "$dir/turns"
    mkdir -p "$dir/corpus" "$dir/seeds"
    if [ -x "$work/Fuzz/${t}Seeds" ]; then
      "$work/Fuzz/${t}Seeds" "$dir/seeds" >/dev/null || return 1
    fi
    fuzz_turn "$t" "$dir" "$first" || return 1
  done
  for t in "${targets[@]}"; do
    weights[$t]=$(weight "$work/Fuzz/$t.run")
    total_weight=$(awk -v a="$total_weight" -v b="${weights[$t]}" 'BEGIN { print a + b }')
  done
  for t in "${targets[@]}"; do
    share=$(awk -v r="$rest" -v w="${weights[$t]}" -v tw="$total_weight" 'BEGIN { printf "%d", r * w / tw }')
    if [ "$share" -ge 1 ]; then
      fuzz_turn "$t" "$work/Fuzz/$t.run" "$share" || return 1
    fi
  done
}
stage "fuzz engine: run" fuzz_all

printf '%-24s %8s %12s %10s %8s %8s\n' target seconds executions "execs/s" "new" corpus
for t in "${targets[@]}"; do
  dir="$work/Fuzz/$t.run"
  awk '{ s += $1; e += $2; n += $3 } END { print s, e, n }' "$dir/turns" >"$dir/last"
  read -r s e n <"$dir/last"
  printf '%-24s %8d %12d %10.0f %8d %8d\n' "$t" "$s" "$e" "$(awk -v e="$e" -v s="$s" 'BEGIN { print (s > 0 ? e / s : 0) }')" \
    "$n" "$(ls "$dir/corpus" | wc -l)"
done
