#!/usr/bin/env bash
# Runs the acceptance cases: relsql's SQL on an in-memory H2 database,
# compared with hand-written queries.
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

# Installs Debian package $1 when $2 is missing: as root directly, otherwise
# it names the command and fails.
install_for() {
  local package=$1 what=$2
  if [[ $(id -u) -ne 0 ]]; then
    echo "$what is missing; install it with: sudo apt-get install -y $package" >&2
    exit 1
  fi
  echo "$what is missing; installing $package" >&2
  apt-get install -y "$package" >&2 || { apt-get update >&2 && apt-get install -y "$package" >&2; }
}

jar=/usr/share/java/h2.jar
[[ -f $jar ]] || install_for libh2-java "$jar"
command -v javac >/dev/null || install_for openjdk-17-jdk-headless javac

classes=$(mktemp -d)
trap 'rm -rf "$classes"' EXIT
javac -d "$classes" "$here/Acceptance.java"
java -cp "$jar:$classes" Acceptance "$relsql" "$here/suppliers.sql" "$here/cases.txt"
