#!/usr/bin/env bash
# ./dev run on a machine without a display: it says so, with a hint, and
# stops before it installs or builds anything. apt-get, dpkg-query, sudo and
# cmake are stand-ins here that note each call, so that nothing is installed
# or built and the check can tell whether they were reached.
#   dev_run_check.sh SOURCE_ROOT
set -uo pipefail

source_root=$1
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
for tool in apt-get dpkg-query sudo cmake ninja; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\nexit 1\n' "$tool" "$tools" >"$tools/$tool"
  chmod +x "$tools/$tool"
done

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$tools:$PATH" "$source_root/dev" run 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] && ok "./dev run without a display exits 1" || fail "./dev run without a display exits $status"
[[ "$err" == *"there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)"* ]] && ok "it says there is no display" ||
  fail "it says: $err"
[[ "$err" == *"ssh -X"* ]] && ok "with a hint" || fail "no hint in: $err"
[ ! -e "$tools/calls" ] && ok "nothing was installed or built" || fail "it went on to: $(head -3 "$tools/calls")"

# With a display it goes on to the packages (here to a stand-in that fails).
DISPLAY=:99 PATH="$tools:$PATH" "$source_root/dev" run >/dev/null 2>&1
grep -q '^dpkg-query' "$tools/calls" 2>/dev/null && ok "with DISPLAY set it goes on to the packages" ||
  fail "with DISPLAY set it did not look at the packages"

exit $failed
