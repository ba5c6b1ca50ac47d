# Sourced by the scripted tests: `expect WHAT GOT WANTED` prints ok or
# FAILED and sets failed=1 on a failure; `wait_until SECONDS COMMAND...`
# polls COMMAND every tenth of a second until it succeeds, false when it
# never did.
failed=0
expect() {
  if [ "$2" = "$3" ]; then
    echo "ok: $1"
  else
    echo "FAILED: $1: expected '$3', got '$2'"
    failed=1
  fi
}
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
