#!/usr/bin/env bash
# Runs .ci/run and prints the wall time of each of its phases, then the whole run's.
# Pin it as CI may be pinned: taskset -c 0,1 bash scripts/ci-time.sh
set -uo pipefail
cd "$(dirname "$0")/.."
export NUVRA_PHASE_LOG
NUVRA_PHASE_LOG=$(mktemp)
start=$(date +%s)
bash .ci/run
status=$?
total=$(( $(date +%s) - start ))
echo
printf '%-24s %8s\n' phase seconds
while IFS=$'\t' read -r name secs; do printf '%-24s %8s\n' "$name" "$secs"; done < "$NUVRA_PHASE_LOG"
printf '%-24s %8s\n' total "$total"
rm -f "$NUVRA_PHASE_LOG"
exit $status
