#!/usr/bin/env bash
# Runs every benchmark program of a build tree once, with its shortest settings, so that a
# benchmark that no longer builds or no longer runs to its end is seen: benchmarks.sh [BUILD_DIR]
# (default build/). No figure is checked; each program's time and exit status are printed, and
# the output of one that failed. The programs are those Benchmarks/*/CMakeLists.txt make: one
# missing from the table below, or not built, fails the run. The ones that draw in a window run
# in an X server of their own (Xvfb, Mesa's software renderer); the timedemo plays the keep's demo,
# recorded first by the game's host as the README records it.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
work=$(mktemp -d /tmp/ze-benchmarks.XXXXXX)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

# Each program with the arguments of its shortest run; "x11" marks one that needs a window.
declare -A args=(
  [BitmapBenchmark]="1"               [BrushBenchmark]="1"              [CompressionBenchmark]=""
  [ContainersBenchmark]="1"           [DataGenBenchmark]="1"            [DecoderBenchmark]="1"
  [DiffBenchmark]=""                  [EffectTextureBenchmark]="1"      [GameFileBenchmark]="1"
  [GameTickBenchmark]="1"             [GeometryBenchmark]="1"           [MixerBenchmark]=""
  [ModelPrepareBenchmark]="1"         [ModelRenderBenchmark]="1"        [ParticleBenchmark]="$work/particle"
  [PhysicsBenchmark]="1"              [PredictionBenchmark]="1"         [QuorixBenchmark]=""
  [QuorixLayer3Bench]="1"             [RayBenchmark]="1"                [RenderBenchmark]="x11 1"
  [ServerLoadBenchmark]=""            [SkaLoadBenchmark]="1"            [SkaPoseBenchmark]="1 1"
  [SkaRayBenchmark]="1"               [SkaRenderBenchmark]="1"          [SoundMixerBenchmark]="1"
  [StreamsBenchmark]="$work/streams"  [StringTableBenchmark]="1"        [TerrainBenchmark]="none 1"
  [TextBenchmark]="$work/text"        [TextureBenchmark]="fake 1 $work/texture"
  [WindowLoopBenchmark]="x11 160x120 1"
  [WorldBenchmark]="1 1"              [TimeDemo]="x11 Temp/Keep.dem 160x120 tick"
)

programs=$(sed -n 's/^ *add_executable(\([A-Za-z0-9_]*\).*/\1/p' "$top"/Benchmarks/*/CMakeLists.txt | sort)
failed=""

# An X server for the programs that draw, started once.
xpid=""
start_x() {
  [ -n "$xpid" ] && return 0
  local display
  for display in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xpid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$display" ] && break
      sleep 0.1
    done
    if kill -0 "$xpid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$display" ]; then
      export XDISPLAY=":$display"
      trap 'kill "$xpid" 2>/dev/null; rm -rf "$work"' EXIT
      return 0
    fi
    xpid=""
  done
  echo "benchmarks.sh: no X server could be started" >&2
  return 1
}

# The keep's demo for the timedemo, as the README records it.
record_keep_demo() {
  (cd "$build/Game" && Bin/ZelkorVrem --no-persist --stepped --play Levels/Z2_Keep.wld \
    --script Scripts/Keep.ini) >"$work/keep.log" 2>&1 && [ -s "$build/Game/Temp/Keep.dem" ]
}

for program in $programs; do
  if [ -z "${args[$program]+set}" ]; then
    echo "benchmarks.sh: $program has no row in this script's table" >&2
    failed="$failed $program"
    continue
  fi
  read -r -a argv <<<"${args[$program]}"
  env=()
  if [ "${argv[0]:-}" = x11 ]; then
    argv=("${argv[@]:1}")
    if ! start_x; then failed="$failed $program"; continue; fi
    env=(DISPLAY="$XDISPLAY" SDL_VIDEODRIVER=x11 LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe)
  fi
  dir=$build exe=$build/Bin/$program
  if [ "$program" = TimeDemo ]; then
    dir=$build/Game exe=$build/Game/Bin/TimeDemo
    if ! record_keep_demo; then
      echo "benchmarks.sh: the keep's demo was not recorded:" >&2
      tail -n 20 "$work/keep.log" >&2
      failed="$failed $program"
      continue
    fi
  fi
  if [ ! -x "$exe" ]; then
    echo "benchmarks.sh: $exe was not built" >&2
    failed="$failed $program"
    continue
  fi
  begin=$(date +%s.%N)
  status=0
  (cd "$dir" && env "${env[@]}" "$exe" "${argv[@]}") >"$work/$program.log" 2>&1 </dev/null || status=$?
  seconds=$(awk -v a="$begin" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  printf '%-24s %6s s  exit %d\n' "$program" "$seconds" "$status"
  if [ "$status" -ne 0 ]; then
    tail -n 30 "$work/$program.log"
    failed="$failed $program"
  fi
done

if [ -n "$failed" ]; then
  echo "benchmarks.sh: failed:$failed" >&2
  exit 1
fi
echo "benchmarks.sh: every benchmark ran to its end"
