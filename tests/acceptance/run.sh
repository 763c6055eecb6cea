#!/usr/bin/env bash
# Runs the acceptance cases: relsql's SQL on an in-memory H2 database.
#   run.sh RELSQL
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 RELSQL" >&2
  exit 2
fi
relsql=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

jar=/usr/share/java/h2.jar
if [[ ! -f $jar ]]; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y libh2-java || { apt-get update && apt-get install -y libh2-java; }
  else
    echo "H2 is missing ($jar); install it with: sudo apt-get install -y libh2-java" >&2
    exit 1
  fi
fi
for tool in javac java; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing; install it with: sudo apt-get install -y default-jdk-headless" >&2
    exit 1
  fi
done

classes=$(mktemp -d)
trap 'rm -rf "$classes"' EXIT
javac -nowarn -d "$classes" "$here/Acceptance.java"
java -cp "$jar:$classes" Acceptance "$relsql" "$here/suppliers.sql" "$here/cases.txt"
