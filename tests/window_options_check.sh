#!/usr/bin/env bash
# bootpane's options as processes, with no display at all (no DISPLAY,
# WAYLAND_DISPLAY or Qt platform): --help and --version print and exit 0,
# a usage error says what is wrong on standard error and exits 2, and a
# full standard output is an error. A window that opened, or a Qt that was
# started, would fail here for want of a display.
#   window_options_check.sh BOOTPANE VERSION
set -uo pipefail

bootpane=$1
version=$2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# run ARGS...: the program with nothing to show a window on.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$bootpane" "$@" >"$out" 2>"$err"; }

# expect STATUS FIRST_LINE_OF_STDOUT FIRST_LINE_OF_STDERR ARGS...
while IFS='|' read -r status stdout stderr args; do
  read -ra words <<<"$args"
  run "${words[@]}"
  got=$?
  first_out=$(head -1 "$out") first_err=$(head -1 "$err")
  if [ "$got" = "$status" ] && [ "$first_out" = "$stdout" ] && [ "$first_err" = "$stderr" ]; then
    ok "bootpane $args: $got"
  else
    fail "bootpane $args: exit $got, out '$first_out', err '$first_err'"
  fi
done <<TABLE
0|Usage: bootpane [FILE]||--help
0|Usage: bootpane [FILE]||-h
0|Usage: bootpane [FILE]||StartUpRes.dll --help
0|bootpane $version||--version
2||bootpane: unknown option '--frobnicate'|--frobnicate
2||bootpane: unknown option '-x'|-x
2||bootpane: one file at most: 'b.dll' is a second|a.dll b.dll
2||bootpane: unknown option '-platform'|-platform offscreen
TABLE

# After "--" a name that starts with "-" is a file: the window would open for
# it, which with no display fails in Qt's start, not as a usage error.
(run -- --help) 2>/dev/null
got=$?
[ "$got" != 0 ] && [ "$got" != 2 ] && grep -q 'display' "$err" && ok "bootpane -- --help takes --help as a file" ||
  fail "bootpane -- --help: exit $got, $(head -1 "$err")"

run --help
grep -q -- '--version  print the version and exit' "$out" && ok "the help names --version" || fail "the help lacks --version"
run --nope
[ "$(sed -n 2p "$err")" = "Try 'bootpane --help'." ] && ok "a usage error says where to read more" ||
  fail "a usage error's second line: $(sed -n 2p "$err")"

env -u DISPLAY "$bootpane" --version >/dev/full 2>"$err"
got=$?
[ "$got" = 1 ] && grep -q 'No space left on device' "$err" && ok "--version to a full disk: exit 1, $(cat "$err")" ||
  fail "--version to a full disk: exit $got, $(cat "$err")"

exit $failed
