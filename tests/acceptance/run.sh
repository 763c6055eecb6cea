#!/usr/bin/env bash
# Runs the acceptance cases: relsql's SQL on an in-memory H2 database that
# holds the suppliers-and-parts database of the examples and the small tables
# of product_and_set_tables.sql, compared with hand-written queries.
#   run.sh RELSQL
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 RELSQL" >&2
  exit 2
fi
if [[ ! -x $1 ]]; then
  echo "$0: not an executable: $1" >&2
  exit 2
fi
relsql=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
h2=$here/../../examples/h2

source "$h2/java.sh"
h2_compile "$h2/RelsqlScript.java" "$here/Acceptance.java"
java -cp "$h2_classpath" Acceptance "$relsql" \
  "$here/../../examples/suppliers.sql" "$here/product_and_set_tables.sql" "$here/cases.txt"
