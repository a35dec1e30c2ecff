#!/usr/bin/env bash
# Runs every fuzz target built in BUILD for SECONDS each, several at once, on its seed corpus
# (fuzz/corpus/<target>, regression inputs included) plus a working corpus in BUILD; prints one
# line per target and fails when any target found a crash.
set -uo pipefail
build=${1:?build directory}
seconds=${2:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

run_one() {
  local target=$1 seconds=$2 build=$3 here=$4
  local name work artifacts log
  name=$(basename "$target")
  work="$build/fuzz-work/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  log="$build/fuzz-logs/$name.log"
  mkdir -p "$work" "$artifacts" "$(dirname "$log")" "$here/corpus/$name"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$work" "$here/corpus/$name" >"$log" 2>&1
  local status=$?
  local runs cov
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  printf '%-20s %-6s runs %-10s cov %-6s corpus %s\n' "$name" \
    "$([ $status -eq 0 ] && echo ok || echo FOUND)" "${runs:-?}" "${cov:-?}" \
    "$(ls "$work" | wc -l)"
  return $status
}
export -f run_one

targets=$(find "$build" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x | sort)
[ -n "$targets" ] || { echo "no fuzz targets in $build"; exit 1; }
echo "fuzzing each target for ${seconds}s, $jobs at a time (logs in $build/fuzz-logs)"
printf '%s\n' $targets | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$build" "$here"
status=$?
[ $status -eq 0 ] || echo "findings: see $build/fuzz-artifacts and $build/fuzz-logs"
exit $status
