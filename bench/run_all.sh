#!/usr/bin/env bash
# Runs every benchmark program built in BUILD (bench_*), one after the other so they do not
# disturb each other, prints one table of their rows and writes it to bench/RESULTS.md.
set -uo pipefail
build=$(cd "${1:?build directory}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
status=0
# How busy the machine was: other work on it moves every ratio.
load=$(cut -d' ' -f1-3 /proc/loadavg)
for program in $(find "$build" -maxdepth 1 -type f -name 'bench_*' -perm -u+x | sort); do
  name=$(basename "$program")
  echo "running $name ..." >&2
  if ! "$program" > >(tee -a "$rows" | grep -v '^ROW|' >&2); then
    echo "ROW|$name|-|-|-|runs to its end|NOT met: the program failed" >>"$rows"
    status=1
  fi
done
wait
loadAfter=$(cut -d' ' -f1-3 /proc/loadavg)
table() {
  echo "| measurement | figure | reference | ratio | goal | verdict |"
  echo "|---|---|---|---|---|---|"
  grep '^ROW|' "$rows" | sed -e 's/^ROW|//' -e 's/|/ | /g' -e 's/^/| /' -e 's/$/ |/'
}
{
  echo "# Benchmark results"
  echo
  echo "Machine: $(nproc) cores, $(uname -sr), $(date -u '+%Y-%m-%d %H:%M UTC'), load average $load at the start, $loadAfter at the end."
  echo "Door: $build/tvote. Each figure and its reference are measured in the same run."
  echo
  table
  # Hand-written notes on the figures (profiles), kept across runs.
  if [ -f "$here/NOTES.md" ]; then echo; cat "$here/NOTES.md"; fi
} >"$here/RESULTS.md"
echo
table
exit $status
