# Runs a test program that crashes on purpose:
#   expect_crash.sh CRASH_EXIT_CODE EMULATOR... PROGRAM
# and passes only when it ended with the tests' crash code after saying
# that it crashed.
expected=$1
shift
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
if [ "$status" -ne "$expected" ]; then
  echo "expected the crash code $expected, got $status" >&2
  exit 1
fi
case "$output" in
  *"crashed: exception 0xC0000005"*) ;;
  *) echo "no report of the access violation" >&2; exit 1 ;;
esac
