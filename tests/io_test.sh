#!/usr/bin/env bash
# Failures of the standard streams: a read error and a write error each end
# the run with a message on standard error and exit status 2.
set -uo pipefail
relsql=$1
failures=0
check() {  # description, expected status, expected stderr, actual status, actual stderr
  if [[ $4 != "$2" || $5 != "$3" ]]; then
    echo "FAIL $1: status $4 (expected $2), stderr '$5' (expected '$3')"
    failures=$((failures + 1))
  fi
}
err=$("$relsql" </ 2>&1 >/dev/null); status=$?
check "reading a directory" 2 "input in flex scanner failed" $status "$err"
out=$("$relsql" </ 2>/dev/null)
check "output before a read error" 0 "" 0 "$([[ $out == $'\n set echo on' ]] || echo "got '$out'")"
if [[ -w /dev/full ]]; then
  err=$(echo 'S;' | "$relsql" 2>&1 >/dev/full); status=$?
  check "writing to a full device" 2 "relsql: write error: No space left on device" $status "$err"
fi
exit $((failures > 0))
