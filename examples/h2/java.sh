# Sourced by examples/run-on-h2, which runs relsql's SQL on H2: finds H2 and
# the JDK, installing the Debian packages when they are missing and the
# script runs as root.
#
#   h2_compile SOURCE.java...   compiles the sources into a temporary folder
#                               (removed on exit) and sets h2_classpath to it
#                               and H2's jar, for java -cp "$h2_classpath"

h2_jar=/usr/share/java/h2.jar

# Installs Debian package $1 when $2 is missing: as root directly, otherwise
# it names the command and fails.
h2_install_for() {
  local package=$1 what=$2
  if [[ $(id -u) -ne 0 ]]; then
    echo "$what is missing; install it with: sudo apt-get install -y $package" >&2
    exit 2
  fi
  echo "$what is missing; installing $package" >&2
  apt-get install -y "$package" >&2 || { apt-get update >&2 && apt-get install -y "$package" >&2; }
}

h2_compile() {
  [[ -f $h2_jar ]] || h2_install_for libh2-java "$h2_jar"
  command -v javac >/dev/null || h2_install_for openjdk-17-jdk-headless javac
  h2_classes=$(mktemp -d)
  trap 'rm -rf "$h2_classes"' EXIT
  javac -d "$h2_classes" "$@"
  h2_classpath=$h2_jar:$h2_classes
}
