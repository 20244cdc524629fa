#!/usr/bin/env bash
# Times a CI run: clones this repository's HEAD (or the given commit) afresh, runs its .ci/run
# there and prints the time of each stage (installing, fuzzing the decoder and the engine, each
# build and each test run) and the total, as .ci/run's last lines.
#   ci-times.sh [--cores LIST] [--no-cache] [--dir DIR] [COMMIT]
#     --cores LIST   run on those cores only (taskset -c LIST), as a machine of that many would
#     --no-cache     without the compiler cache (CCACHE_DISABLE=1), as from a cold cache
#     --dir DIR      clone into DIR (it must not exist) and keep it; by default into a directory
#                    in /tmp, removed afterwards
# The run's whole output goes to a log beside the clone (DIR.log), kept; the exit status is .ci/run's.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cores="" dir="" keep=0 commit=HEAD
while [ $# -gt 0 ]; do
  case $1 in
    --cores) cores=$2; shift 2 ;;
    --no-cache) export CCACHE_DISABLE=1; shift ;;
    --dir) dir=$2; keep=1; shift 2 ;;
    -*) echo "usage: ci-times.sh [--cores LIST] [--no-cache] [--dir DIR] [COMMIT]" >&2; exit 2 ;;
    *) commit=$1; shift ;;
  esac
done
if [ -n "$dir" ]; then
  log=$dir.log
else
  tmp=$(mktemp -d /tmp/ci-times.XXXXXX)
  dir=$tmp/zelkor log=$tmp.log
fi
git clone -q --no-checkout "$top" "$dir"
git -C "$dir" checkout -q "$(git -C "$top" rev-parse "$commit")"
echo "ci-times: .ci/run of $(git -C "$dir" log -1 --format='%h %s') in $dir${cores:+ on cores $cores}${CCACHE_DISABLE:+, no compiler cache}; output in $log"
run=(bash "$dir/.ci/run")
[ -z "$cores" ] || run=(taskset -c "$cores" "${run[@]}")
status=0
"${run[@]}" >"$log" 2>&1 || status=$?
sed -n '/^=== stage times$/,$p' "$log"
echo "ci-times: .ci/run exited with $status"
[ "$keep" -eq 1 ] || rm -rf "$tmp"
exit "$status"
