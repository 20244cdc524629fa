# Stages of the CI run, timed: sourced by .ci/run and the scripts it runs.
#   stage NAME COMMAND...   runs COMMAND; when ZE_STAGE_TIMES names a file, appends to it a line
#                           "NAME<TAB>SECONDS<TAB>EXIT STATUS" once it ends, and returns its status
#   stage_report FILE       prints the stages of FILE, their times and the total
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

stage_report() {
  awk -F'\t' '{ t += $2; printf "%-28s %6d s %3d:%02d%s\n", $1, $2, $2 / 60, $2 % 60, $3 == 0 ? "" : "  (failed: " $3 ")" }
              END { printf "%-28s %6d s %3d:%02d\n", "total", t, t / 60, t % 60 }' "$1"
}
