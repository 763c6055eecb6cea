#!/usr/bin/env bash
# The man page: it must render with groff without a single warning, carry the
# sections a reader looks for, in the usual order, and fit a terminal of 80
# columns. When mandoc is installed, its lint must find nothing either.
#   man_test.sh PATH-TO-MAN-PAGE
set -uo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: $0 MAN-PAGE" >&2
  exit 2
fi
page=$1
passed=0
failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; shift; for line in "$@"; do echo "     $line"; done; }
finish() { echo "$passed passed, $failed failed"; exit $((failed > 0)); }

if [[ -r $page ]]; then pass "the page is readable"; else fail "the page is readable" "$page"; finish; fi

# The section headings, in the order the page must give them.
sections=(NAME SYNOPSIS DESCRIPTION OPTIONS LANGUAGE "EXIT STATUS" EXAMPLES "SEE ALSO")

# .SH lines of the source, with any quotes removed.
mapfile -t headings < <(sed -n 's/^\.SH[[:space:]]\{1,\}//p' "$page" | tr -d '"')

# The first request that is not a comment (.\" or '\").
first_macro=$(grep -v -e '^\.\\"' -e "^'\\\\\"" "$page" | grep -m1 '^\.')
if [[ $first_macro =~ ^\.TH[[:space:]]+\"?RELSQL\"?[[:space:]]+\"?1\"? ]]; then
  pass ".TH RELSQL 1 is the first request"
else
  fail ".TH RELSQL 1 is the first request" "found: $first_macro"
fi

for section in "${sections[@]}"; do
  found=no
  for heading in "${headings[@]}"; do [[ $heading == "$section" ]] && found=yes; done
  if [[ $found == yes ]]; then pass "section $section"; else fail "section $section" "no .SH $section"; fi
done

# Every required section, in the order of the list (other sections may come between).
order=()
for heading in "${headings[@]}"; do
  for section in "${sections[@]}"; do [[ $heading == "$section" ]] && order+=("$heading"); done
done
if [[ ${order[*]} == "${sections[*]}" ]]; then
  pass "sections in the usual order"
else
  fail "sections in the usual order" "found: ${order[*]}"
fi

name_line=$(sed -n '/^\.SH[[:space:]]\{1,\}"\{0,1\}NAME"\{0,1\}$/{n;p;}' "$page")
if [[ $name_line =~ ^relsql\ \\-\ .+ ]]; then
  pass "NAME line reads 'relsql \\- DESCRIPTION'"
else
  fail "NAME line reads 'relsql \\- DESCRIPTION'" "found: $name_line"
fi

if ! command -v groff >/dev/null 2>&1; then
  fail "groff renders the page" "groff is not installed (Debian package groff-base)"
  finish
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
groff -man -Tutf8 -ww "$page" >"$dir/page.txt" 2>"$dir/warnings"
status=$?
if [[ $status -eq 0 && ! -s $dir/warnings ]]; then
  pass "groff -man -Tutf8 -ww renders without warnings"
else
  mapfile -t warnings <"$dir/warnings"
  fail "groff -man -Tutf8 -ww renders without warnings" "exit status $status" "${warnings[@]}"
fi

# The rendered text, without overstriking and colour sequences.
plain() { sed 's/.\x08//g; s/\x1b\[[0-9;]*m//g'; }
plain <"$dir/page.txt" >"$dir/plain.txt"
for section in "${sections[@]}"; do
  if grep -qx "$section" "$dir/plain.txt"; then
    pass "rendered heading $section"
  else
    fail "rendered heading $section" "not found in the groff output"
  fi
done

# Width in characters: measured on the ASCII rendering, where every
# character is one byte (the UTF-8 one has multibyte hyphens and quotes).
widest=$(groff -man -Tascii "$page" 2>/dev/null | plain |
  awk '{ n = length($0); if (n > max) max = n } END { print max + 0 }')
if ((widest <= 80)); then
  pass "rendered lines fit 80 columns (widest $widest)"
else
  fail "rendered lines fit 80 columns" "widest line has $widest characters"
fi

if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -T lint -W warning "$page" 2>&1)
  if [[ -z $lint ]]; then
    pass "mandoc -T lint finds nothing"
  else
    mapfile -t lines <<<"$lint"
    fail "mandoc -T lint finds nothing" "${lines[@]}"
  fi
else
  echo "skip mandoc -T lint (mandoc is not installed)"
fi

finish
