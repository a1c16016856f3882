#!/usr/bin/env bash
# Starts the built Bootpane under a real X server (Xvfb), waits for its window
# titled "Bootpane", screenshots the screen and checks the window's client
# size and the colours of the panel and the image view, then ends it.
#   window_check.sh BOOTPANE SCREENSHOT
# Exits 77 (ctest: skipped) when xvfb-run is not installed.
set -euo pipefail

program=$1
screenshot=$2

if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: xvfb-run is not installed (Debian package xvfb); ./dev installs it"
  exit 77
fi
for tool in xwininfo import convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool (x11-utils, imagemagick)"; exit 1; }
done

# Outside: start an X server and run this script again inside it. Other test
# runs may start X servers at the same moment, and xvfb-run's choice of a free
# display can race with theirs; a server that did not start (xvfb-run fails
# before this script runs inside it) or that we cannot reach is retried on
# another display.
if [ -z "${WINDOW_CHECK_INSIDE:-}" ]; then
  runtime=$(mktemp -d)
  trap 'rm -rf "$runtime"' EXIT
  for _ in 1 2 3 4 5; do
    rc=0
    rm -f "$runtime/started"
    # The tests run with QT_QPA_PLATFORM=offscreen; this one needs X itself.
    env -u QT_QPA_PLATFORM WINDOW_CHECK_INSIDE=1 WINDOW_CHECK_STARTED="$runtime/started" XDG_RUNTIME_DIR="$runtime" \
      xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24 -noreset" "$0" "$program" "$screenshot" || rc=$?
    if [ "$rc" -ne 75 ] && { [ "$rc" -eq 0 ] || [ -e "$runtime/started" ]; }; then exit "$rc"; fi
    echo "the X server did not start or could not be reached; trying another display"
  done
  exit 1
fi
: >"$WINDOW_CHECK_STARTED"

# -noreset keeps the server from restarting as this probe disconnects.
xwininfo -root >/dev/null 2>&1 || exit 75

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Polls for the window rather than sleeping a fixed time; gives up after
# about 30 seconds (a sanitizer build starts slowly).
info=""
for _ in $(seq 300); do
  if info=$(xwininfo -name Bootpane 2>/dev/null) && grep -q "Map State: IsViewable" <<<"$info"; then break; fi
  kill -0 "$pid" 2>/dev/null || { echo "bootpane exited before showing its window"; exit 1; }
  info=""
  sleep 0.1
done
[ -n "$info" ] || { echo "no window titled Bootpane appeared"; exit 1; }

field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
x=$(field "Absolute upper-left X")
y=$(field "Absolute upper-left Y")
width=$(field "Width")
height=$(field "Height")
echo "window at $x,$y, client area ${width}x${height}"

# The first frame may still be on its way; take the picture once the panel
# shows white.
colour() { convert "$screenshot" -format "%[hex:u.p{$1,$2}]" info: | cut -c1-6; }
for _ in $(seq 100); do
  import -window root "$screenshot"
  [ "$(colour $((x + 780)) $((y + 70)))" = FFFFFF ] && break
  sleep 0.1
done

failed=0
check() {  # check WHAT X Y EXPECTED
  local got
  got=$(colour $(($2 + x)) $(($3 + y)))
  if [ "$got" = "$4" ]; then echo "ok: $1 at $2,$3 is $got"; else echo "FAIL: $1 at $2,$3 is $got, not $4"; failed=1; fi
}

if [ "$width" != 806 ] || [ "$height" != 566 ]; then
  echo "FAIL: client area ${width}x${height}, not 806x566"
  failed=1
fi
# Without a window manager there is no frame: the client area itself is
# centred on the 1024 x 768 screen.
if [ "$x" != $(((1024 - 806) / 2)) ] || [ "$y" != $(((768 - 566) / 2)) ]; then
  echo "FAIL: window at $x,$y, not centred on the screen"
  failed=1
fi
check "panel, right of the command buttons" 780 70 FFFFFF
check "panel, between the labels" 350 30 FFFFFF
check "image view, centre" 403 323 C0C0C0
check "image view, bottom-left" 2 563 C0C0C0
check "image view, just below the panel" 400 81 C0C0C0

kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
echo "screenshot: $screenshot"
exit $failed
