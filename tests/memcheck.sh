#!/usr/bin/env bash
# Runs relsql under valgrind memcheck over every golden case: no memory error
# and no leak (definite, indirect or possible) may be reported.
#
#   tests/memcheck.sh path/to/relsql [cases directory, default tests/cases]
set -uo pipefail

relsql=${1:?usage: tests/memcheck.sh path/to/relsql [cases directory]}
cases=${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/cases}
command -v valgrind >/dev/null || { echo "memcheck: valgrind not found"; echo "0 passed, 1 failed"; exit 1; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

shopt -s nullglob
inputs=("$cases"/*.ra)
if [[ ${#inputs[@]} -eq 0 ]]; then
  echo "memcheck: no cases in $cases"
  echo "0 passed, 1 failed"
  exit 1
fi

# One case: valgrind's own status 1 marks an error or a leak (relsql itself
# exits only with 0 or 2).
check_case() {
  local input=$1 log=$2/$(basename "$1").log
  valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --log-file="$log" \
    "$3" <"$input" >/dev/null 2>&1
  echo "$? $input"
}
export -f check_case

passed=0 failed=0
while read -r status input; do
  if [[ $status -eq 1 || -s $logs/$(basename "$input").log ]]; then
    failed=$((failed + 1))
    echo "FAIL: $input"
    sed 's/^/    /' "$logs/$(basename "$input").log" | head -40
  else
    passed=$((passed + 1))
  fi
done < <(printf '%s\n' "${inputs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check_case "$1" "$2" "$3"' _ {} "$logs" "$relsql")

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
