# phase NAME CMD...: runs CMD and prints how long it took; with NUVRA_PHASE_LOG set, also appends
# "NAME<tab>seconds" to that file (scripts/ci-time.sh reads it).
phase() {
  local name=$1 start end status=0
  shift
  start=$(date +%s.%N)
  "$@" || status=$?
  end=$(date +%s.%N)
  local secs
  secs=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.0f", b - a }')
  echo "== $name: ${secs}s"
  [ -n "${NUVRA_PHASE_LOG:-}" ] && printf '%s\t%s\n' "$name" "$secs" >> "$NUVRA_PHASE_LOG"
  return $status
}
