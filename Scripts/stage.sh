# Stages of the CI run, timed: sourced by .ci/run and the scripts it runs.
#   stage NAME COMMAND...   runs COMMAND; when ZE_STAGE_TIMES names a file, appends to it a line
#                           "NAME<TAB>SECONDS<TAB>EXIT STATUS" once it ends, and returns its status
#   fuzz_phase ARG          "build" for --build, "run" for --run, "all" for anything else: the
#                           part of a fuzz script to run (a script shifts the option away
#                           unless it is "all")
#   stage_report FILE [START]
#                           prints the stages of FILE, their times and their sum; with START
#                           (seconds since the epoch) also the time since then, which is less
#                           than the sum where stages ran side by side
stage() {
  local name=$1 start status=0
  shift
  start=$(date +%s.%N)
  "$@" || status=$?
  if [ -n "${ZE_STAGE_TIMES:-}" ]; then
    printf '%s\t%s\t%d\n' "$name" "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.0f", b - a }')" \
      "$status" >>"$ZE_STAGE_TIMES"
  fi
  return "$status"
}

fuzz_phase() {
  case $1 in
    --build) echo build ;;
    --run) echo run ;;
    *) echo all ;;
  esac
}

stage_report() {
  awk -F'\t' -v now="$(date +%s)" -v start="${2:-}" \
      '{ t += $2; printf "%-28s %6d s %3d:%02d%s\n", $1, $2, $2 / 60, $2 % 60, $3 == 0 ? "" : "  (failed: " $3 ")" }
       END { printf "%-28s %6d s %3d:%02d\n", "total of the stages", t, t / 60, t % 60
             if (start != "") { w = now - start; printf "%-28s %6d s %3d:%02d\n", "run", w, w / 60, w % 60 } }' "$1"
}
