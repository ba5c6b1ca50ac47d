# Sourced: start_standin STANDIN LOG [OPTIONS...] starts the stand-in of the
# service on a free loopback port that it picks itself, sets standin_port,
# and adds its pid to the array `pids`, which the caller kills on exit. Its
# log (every request) goes to LOG.
start_standin() {
  local standin=$1 log=$2
  shift 2
  : > "$log"
  "$standin" --port 0 "$@" 2> "$log" &
  pids+=($!)
  standin_port=
  for _ in $(seq 100); do
    standin_port=$(sed -n 's/^kavoro-standin listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$log")
    [ -n "$standin_port" ] && return 0
    sleep 0.1
  done
  echo "the stand-in did not start; see $log" >&2
  return 1
}
