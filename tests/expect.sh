# Sourced by the command-line tests. expect DESCRIPTION STATUS STDOUT STDERR
# -- COMMAND... runs COMMAND with standard input from $stdin, in the current
# folder, and counts it passed, or failed with what differs, by its exit
# status, standard output and standard error.
stdin=/dev/null
failures=0 passed=0
expect() {
  local what=$1 status=$2 out=$3 err=$4
  shift 5
  local actual_out actual_err actual_status
  actual_out=$("$@" <"$stdin" 2>stderr)
  actual_status=$?
  actual_err=$(<stderr)
  if [[ $actual_status != "$status" || $actual_out != "$out" || $actual_err != "$err" ]]; then
    echo "FAIL $what"
    echo "  status $actual_status (expected $status)"
    diff <(echo "$out") <(echo "$actual_out") | sed 's/^/  stdout /'
    diff <(echo "$err") <(echo "$actual_err") | sed 's/^/  stderr /'
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}
