#!/usr/bin/env bash
# Hostile and odd inputs: every byte value, line-end variants, and inputs at
# and beyond the limits (text cap, stack depth, sizes). Each case states the
# exact script or exit status it must give; big outputs are compared whole
# with cmp or checked by counts and lines.
#
#   tests/hostile.sh path/to/relsql
set -uo pipefail

relsql=${1:?usage: tests/hostile.sh path/to/relsql}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
passed=0 failed=0

pass() { passed=$((passed + 1)); }
fail() { failed=$((failed + 1)); echo "FAIL: $*"; }

header=$'\n set echo on\n'
report() { printf '/* %s ->%s<- */\n' "$1" "$2"; }     # an error report
eof_report=$(report 'syntax error' '')$'\n'            # the final parse at end of input

# run NAME: translates $tmp/NAME.in into $tmp/NAME.out; records the status.
run() {
  "$relsql" <"$tmp/$1.in" >"$tmp/$1.out" 2>"$tmp/$1.err"
  status=$?
}

# Standard error may hold diagnostics only, each line in the form
# <stdin>:LINE:COLUMN: KIND: MESSAGE or the summary, an error or a warning
# followed by its source line and the mark under it, with no raw control
# byte but tabs (they are shown escaped).
diagnostics_only() {  # diagnostics_only FILE
  LC_ALL=C awk '
    /^<stdin>:[1-9][0-9]*:[1-9][0-9]*: (error|warning|note): / { source = ($0 !~ /: note: /); next }
    /^relsql: [0-9]+ errors?, [0-9]+ warnings?$/ || /^relsql: [0-9]+ more errors? not shown/ { next }
    source == 1 { source = 2; next }                       # the source line
    source == 2 && /^[ \t]*\^~*$/ { source = 0; next }   # the mark under it
    { bad = 1 } END { exit bad }' "$1" &&
    ! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$1" && [[ $(tr -d '\000' <"$1" | wc -c) -eq $(wc -c <"$1") ]]
}

# expect NAME: the script must equal $tmp/NAME.want, with status 0 and
# nothing but diagnostics on standard error.
expect() {
  run "$1"
  if [[ $status -ne 0 ]]; then fail "$1: exit status $status"; return; fi
  if ! diagnostics_only "$tmp/$1.err"; then fail "$1: standard error: $(head -c 200 "$tmp/$1.err" | cat -v)"; return; fi
  if ! cmp -s "$tmp/$1.out" "$tmp/$1.want"; then
    fail "$1: script differs: $(cmp "$tmp/$1.out" "$tmp/$1.want" 2>&1 | head -1)"
    return
  fi
  pass
}

# Small cases: name, input, script after the header (both as printf formats).
while IFS='|' read -r name input want; do
  [[ -z $name || $name == \#* ]] && continue
  printf "$input" >"$tmp/$name.in"
  { printf '%s' "$header"; printf "$want"; } >"$tmp/$name.want"
  expect "$name"
done <<'EOF'
empty||/* syntax error -><- */\n
crlf|S;\r\nT;\r\n|\n S ;\n\n\n T ;\n\n/* syntax error -><- */\n
crlf_inside_statement|REST(S)\r\nWHERE a=1\r\n;\r\n|\nSelect distinct * from  S  WHERE a=1 ;\n\n/* syntax error -><- */\n
cr_alone|S\rT;|\n S T ;\n\n/* syntax error -><- */\n
no_final_line_feed|S;|\n S ;\n\n/* syntax error -><- */\n
no_final_semicolon|S|\n S ;\n\n
no_final_semicolon_crlf|A UNION B\r\n|\n(Select * from  A ) UNION (Select * from  B );\n\n
nul_ends_statement|S\000T;|\n S ;\n\n\n T ;\n\n/* syntax error -><- */\n
nul_alone|\000|/* syntax error -><- */\n
nul_in_comment|/*a\000;b*/S;|/*a\000;b*/\n\n S ;\n\n/* syntax error -><- */\n
star_token|S * T;|/* syntax error ->*<- */\n\n T ;\n\n/* syntax error -><- */\n
slash_token|S / T;|/* syntax error ->/<- */\n\n T ;\n\n/* syntax error -><- */\n
star_slash_tokens|*/;|/* syntax error ->*<- */\n/* syntax error ->/<- */\n/* syntax error ->;<- */\n/* syntax error -><- */\n
high_byte_in_statement|S \377 T;|/* syntax error ->\377<- */\n\n T ;\n\n/* syntax error -><- */\n
utf8_identifier|caf\303\251;|/* syntax error ->\303<- */\n/* syntax error ->\251<- */\n/* syntax error ->;<- */\n/* syntax error -><- */\n
vertical_tab_form_feed|S\vT\fU;|/* syntax error ->\v<- */\n/* syntax error ->\f<- */\n\n U ;\n\n/* syntax error -><- */\n
empty_comment|/**/S;|/**/\n\n S ;\n\n/* syntax error -><- */\n
comment_slash_star_slash|/*/ S;|/*/ S;/* EOF in comment -><- */\n*/\n/* syntax error -><- */\n
comment_ends_at_star|S; /* a *|\n S ;\n\n/* a */* EOF in comment -><- */\n*/\n/* syntax error -><- */\n
comment_inside_statement|REST(S /* x */) WHERE a=1;|/* x */\n\nSelect distinct * from  S  WHERE a=1 ;\n\n/* syntax error -><- */\n
unterminated_comment_mid_statement|S WHERE /* x|/* x/* EOF in comment -><- */\n*/\n/* syntax error -><- */\n
EOF

# The end of the input sets the end-of-file indicator in the refill that
# meets it; a refill takes at most 8192 characters, fewer when the token
# being matched fills the scanner's 16384-character buffer. When the last
# statement, without ";", is abandoned, the run stops if its refill met the
# end; otherwise the rest is read as a new statement.
last_statement() {  # NAME FILLER-LENGTH WANT: "A B C", FILLER-LENGTH blanks, "D"
  { printf 'A B C'; head -c "$2" /dev/zero | tr '\0' ' '; printf D; } >"$tmp/$1.in"
  { printf '%s' "$header"; report 'syntax error' C; printf "$3"; } >"$tmp/$1.want"
  expect "$1"
}
last_statement last_statement_in_one_refill 8185 ''
last_statement last_statement_in_two_refills 8186 '\n D ;\n\n'
# An identifier of 8192 characters fills the first refill and stays in the
# buffer while it is matched, so the second refill takes 8191 characters:
# here exactly the rest of the input, so it does not meet the end.
{ head -c 16377 /dev/zero | tr '\0' i; printf ' B C D'; } >"$tmp/refill_room.in"
{ printf '%s' "$header"; report 'syntax error' C; printf '\n D ;\n\n'; } >"$tmp/refill_room.want"
expect refill_room

# A comment stays in the buffer from its "/*" on while it is copied, so the
# same holds for a comment that fills the first refill.
{ printf '/*'; head -c 16372 /dev/zero | tr '\0' x; printf '*/A B C D'; } >"$tmp/comment_refill_room.in"
{ printf '%s/*' "$header"; head -c 16372 /dev/zero | tr '\0' x; printf '*/\n'
  report 'syntax error' C; printf '\n D ;\n\n'; } >"$tmp/comment_refill_room.want"
expect comment_refill_room

# Every byte value alone before ";": its token, as the scanner makes it.
for b in $(seq 0 255); do
  name=byte_$b
  oct=$(printf '\\%03o' "$b")
  printf "$oct;" >"$tmp/$name.in"
  {
    printf '%s' "$header"
    if (( b == 0 )); then                          # NUL is the end marker
      report 'syntax error' ''; report 'syntax error' ';'
    elif (( b == 46 || (b >= 48 && b <= 57) || (b >= 65 && b <= 90) || (b >= 97 && b <= 122) )); then
      printf '\n '; printf "$oct"; printf ' ;\n\n'  # an identifier: . 0-9 A-Z a-z
    elif (( b == 9 || b == 10 || b == 13 || b == 32 || b == 40 || b == 91 )); then
      report 'syntax error' ';'                    # skipped, or an opening bracket ( [
    elif (( b == 59 )); then                       # ;
      report 'syntax error' ';'; report 'syntax error' ';'
    else                                           # a character token: reported as the byte itself
      printf '/* syntax error ->'; printf "$oct"; printf '<- */\n'; report 'syntax error' ';'
    fi
    printf '%s' "$eof_report"
  } >"$tmp/$name.want"
  expect "$name"
done

# Every byte value inside a comment is copied as it is (the sequence 0-255
# holds neither "/*" nor "*/").
all_bytes() { for b in $(seq 0 255); do printf "$(printf '\\%03o' "$b")"; done; }
{ printf '/*'; all_bytes; printf '*/S;'; } >"$tmp/comment_all_bytes.in"
{ printf '%s/*' "$header"; all_bytes; printf '*/\n\n S ;\n\n%s' "$eof_report"; } >"$tmp/comment_all_bytes.want"
expect comment_all_bytes

# The report of any token is one SQL comment: every report line of the byte
# cases opens once, closes once, at its end.
reports=$(cat "$tmp"/byte_*.out | LC_ALL=C grep -ac '^/\* ')
wanted=$(cat "$tmp"/byte_*.want | LC_ALL=C grep -ac '^/\* ')
bad=$(cat "$tmp"/byte_*.out | LC_ALL=C grep -a '^/\* ' | LC_ALL=C grep -acv '^/\* syntax error ->.\{0,1\}<- \*/$')
if [[ $reports -eq $wanted && $bad -eq 0 ]]; then pass; else fail "reports: $reports of $wanted, $bad malformed"; fi

# A 10 MB identifier: its statement is abandoned at the text cap.
{ head -c 10000000 /dev/zero | tr '\0' a; printf ';\n'; } >"$tmp/ident_10mb.in"
{ printf '%s' "$header"; report 'SQL text too long' ';'; printf '%s' "$eof_report"; } >"$tmp/ident_10mb.want"
expect ident_10mb

# The cap exactly: " name " may be 1,048,576 characters, one more is too long.
# The text is one segment and a final blank, which wrapping breaks off.
{ head -c 1048574 /dev/zero | tr '\0' b; printf ';\n'; } >"$tmp/ident_at_cap.in"
{ printf '%s\n ' "$header"; head -c 1048574 /dev/zero | tr '\0' b; printf '\n;\n\n%s' "$eof_report"; } >"$tmp/ident_at_cap.want"
expect ident_at_cap
{ head -c 1048575 /dev/zero | tr '\0' b; printf ';\n'; } >"$tmp/ident_over_cap.in"
{ printf '%s' "$header"; report 'SQL text too long' ';'; printf '%s' "$eof_report"; } >"$tmp/ident_over_cap.want"
expect ident_over_cap

# A statement abandoned at the cap leaves nothing behind for the next one.
# Its FROM item, "(" text ")", is what passes the cap: the projection's text
# is 1,048,575 characters. The WHERE clause, or the quoted value, of the next
# statement then starts from the stack entry that held it: entry 2, or entry
# 5 below three more brackets.
after_cap() {  # NAME LEAD STATEMENT
  { printf '%s((a): REST(' "$2"; head -c 1048539 /dev/zero | tr '\0' b; printf ') WHERE x=1)%s;\n' "${2//(/)}"
    printf '%s;\n' "$3"; } >"$tmp/$1.in"
  { printf '%s' "$header"; report 'SQL text too long' ')'
    for _ in $(seq $((${#2} + 1))); do report 'syntax error' ')'; done | sed '$s/)<-/;<-/'
    printf '\nSelect distinct * from  S  %s ;\n\n%s' "${3#S }" "$eof_report"
  } >"$tmp/$1.want"
  expect "$1"
}
after_cap after_cap_where '' 'S WHERE x=1'
after_cap after_cap_quoted '(((' "S WHERE x='y'"

# Divisions nested until the text cap is hit: Y1 is (A,B): R DIVIDEBY (Z): T,
# and Y(k+1) divides the bracketed Yk by (Z): T again. Z matches no field, so
# A and B stay the quotient fields, and Yk's text is the division template
# with Y(k-1)'s bracketed text as the dividend's source, twice.
division() {
  printf 'Select distinct A,B from %s R1x where (select count (*) from (Select distinct A,B from %s ) R1y, (Select distinct Z from T ) R2x where R1y.A=R1x.A AND R1y.B=R1x.B AND ) = (select count (*) from (Select distinct Z from T  ) )' "$1" "$1"
}
statement='(A,B): R DIVIDEBY (Z): T'
text=$(division R)
: >"$tmp/nested_division.in"
{ printf '%s' "$header"; } >"$tmp/nested_division.want"
levels=0
while :; do
  levels=$((levels + 1))
  printf '%s;\n' "$statement" >>"$tmp/nested_division.in"
  if (( ${#text} > 1048576 )); then
    report 'SQL text too long' ';' >>"$tmp/nested_division.want"
    break
  fi
  printf '\n%s;\n\n' "$text" >>"$tmp/nested_division.want"
  statement="($statement) DIVIDEBY (Z): T"
  text=$(division "( $text )")
done
printf '%s' "$eof_report" >>"$tmp/nested_division.want"
run nested_division
# Wrapping turns blanks into line feeds: compare with line feeds as blanks,
# and check that every line is shorter than 80 columns.
if [[ $status -eq 0 ]] && cmp -s <(tr '\n' ' ' <"$tmp/nested_division.out") <(tr '\n' ' ' <"$tmp/nested_division.want"); then
  pass
else
  fail "nested_division ($levels levels): status $status, script differs"
fi
long=$(awk 'length($0) >= 80' "$tmp/nested_division.out" | wc -l)
if [[ $long -eq 0 ]]; then pass; else fail "nested_division: $long lines of 80 or more"; fi

# 1,000,000 opening brackets: every parse fills the 10000-entry stack (the
# start state and 9999 brackets; the next bracket is refused and dropped), so
# 100 parses take 10000 brackets each; S; then is a statement of its own.
{ head -c 1000000 /dev/zero | tr '\0' '('; printf 'S;\n'; } >"$tmp/brackets_1m.in"
{ printf '%s' "$header"; for i in $(seq 100); do report 'yacc stack overflow' '('; done
  printf '\n S ;\n\n%s' "$eof_report"; } >"$tmp/brackets_1m.want"
expect brackets_1m

# The deepest nesting that fits: 9997 brackets around S reach 10000 entries
# (start state, brackets, then S and later the rel it becomes, plus one
# closing bracket). One bracket more overflows at the first closing bracket,
# and each of the 9997 closing brackets left is a syntax error of its own.
nest() { head -c "$1" /dev/zero | tr '\0' '('; printf S; head -c "$1" /dev/zero | tr '\0' ')'; printf ';\n'; }
nest 9997 >"$tmp/nesting_fits.in"
{ printf '%s\n' "$header"; for i in $(seq 9997); do printf '( '; done; printf ' S '
  for i in $(seq 9997); do printf ' )'; done; printf ';\n\n%s' "$eof_report"; } >"$tmp/nesting_fits.want"
run nesting_fits
if [[ $status -eq 0 ]] && cmp -s <(tr '\n' ' ' <"$tmp/nesting_fits.out") <(tr '\n' ' ' <"$tmp/nesting_fits.want") &&
   [[ $(awk 'length($0) >= 80' "$tmp/nesting_fits.out" | wc -l) -eq 0 ]]; then
  pass
else
  fail "nesting_fits: status $status or statement text differs"
fi
nest 9998 >"$tmp/nesting_overflows.in"
run nesting_overflows
if [[ $status -eq 0 ]] && cmp -s <(head -c ${#header} "$tmp/nesting_overflows.out") <(printf '%s' "$header") &&
   [[ $(sed -n 3p "$tmp/nesting_overflows.out") == "$(report 'yacc stack overflow' ')')" ]] &&
   [[ $(grep -cxF "$(report 'syntax error' ')')" "$tmp/nesting_overflows.out") -eq 9997 ]] &&
   [[ $(tail -n 2 "$tmp/nesting_overflows.out") == "$(report 'syntax error' ';')"$'\n'"$(report 'syntax error' '')" ]] &&
   [[ $(wc -l <"$tmp/nesting_overflows.out") -eq $((2 + 1 + 9997 + 2)) ]]; then
  pass
else
  fail "nesting_overflows: status $status or reports differ"
fi

# 50 MB without any ";": blank lines, then one statement at the end of input.
{ yes '                                                   ' | head -c 50000000; printf S; } >"$tmp/no_semicolon_50mb.in"
{ printf '%s\n S ;\n\n' "$header"; } >"$tmp/no_semicolon_50mb.want"
expect no_semicolon_50mb

# An unterminated 10 MB comment: copied, reported, closed; then the parse it
# began in meets the end marker.
{ printf 'S;\n/*'; head -c 10000000 /dev/zero | tr '\0' x; } >"$tmp/open_comment_10mb.in"
{ printf '%s\n S ;\n\n/*' "$header"; head -c 10000000 /dev/zero | tr '\0' x
  printf '%s*/\n%s' "$(report 'EOF in comment' '')"$'\n' "$eof_report"; } >"$tmp/open_comment_10mb.want"
expect open_comment_10mb

# 1,000,000 statements.
yes 'S;' | head -n 1000000 >"$tmp/statements_1m.in"
{ printf '%s' "$header"; yes $'\n S ;\n' | head -n 3000000; printf '%s' "$eof_report"; } >"$tmp/statements_1m.want"
expect statements_1m

# The diagnostics of the reports that only limits give, exactly.
first_diagnostic() {  # first_diagnostic NAME WANT
  if [[ $(head -n 1 "$tmp/$1.err") == "$2" ]]; then pass; else fail "$1: diagnostic $(head -n 1 "$tmp/$1.err")"; fi
}
first_diagnostic brackets_1m "<stdin>:1:10000: error: the statement nests deeper than the parser's stack of 10000 entries (the rest of the statement, up to line 1, was skipped)"
first_diagnostic ident_over_cap "<stdin>:1:1048576: error: the statement's SQL would be longer than 1048576 characters"
first_diagnostic open_comment_10mb "<stdin>:2:1: error: unterminated comment: the input ends before its */"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
