#!/usr/bin/env bash
# Installs Bootpane's Debian package on this machine and uses it as a new user
# would: bootpane-cli from the system's path, then the installed window under
# a real X server with a window manager, run as the ordinary user nobody,
# unpacking a container through its real dialog with real X events. The slot
# files must land in that user's data folder. The package, and anything apt
# brought in with it, is removed again however the check ends.
#   package_check.sh BUILD_DIR VERSION
# Takes the package in $BOOTPANE_PACKAGE (./dev package makes one), or makes
# one from BUILD_DIR with cpack. Exits 77 (ctest: skipped) when not root, when
# dpkg, apt-get or the X tools are missing, or when Bootpane is installed
# already (it is the user's, not this check's, to remove).
set -euo pipefail

build=$1
version=$2

skip() { echo "SKIPPED: $*"; exit 77; }


if [ -z "${PACKAGE_CHECK_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
  for tool in dpkg dpkg-query apt-get cpack runuser xvfb-run dbus-run-session xdotool openbox convert import xwininfo; do
    command -v "$tool" >/dev/null || skip "$tool is not installed; ./dev test installs it"
  done
  id nobody >/dev/null 2>&1 || skip "there is no user nobody"
  if dpkg-query -W -f='${Status}' bootpane 2>/dev/null | grep -q 'install ok installed'; then
    skip "bootpane is installed on this machine already"
  fi

  work=$(mktemp -d)
  chmod 755 "$work"
  packages_before=$work/packages-before
  # Removes what this check installed and nothing else; runs on every way out.
  clean_up() {
    local rc=$?
    if dpkg-query -W -f='${Status}' bootpane 2>/dev/null | grep -q 'install ok'; then
      echo "== removing the package"
      local added
      added=$(comm -13 "$packages_before" <(dpkg-query -W -f='${Package}\n' | sort) | xargs)
      DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=120 $added >/dev/null ||
        { echo "FAIL: could not remove $added"; rc=1; }
    fi
    rm -rf "$work"
    exit "$rc"
  }
  trap clean_up EXIT
  trap 'exit 143' TERM INT HUP  # so that a stopped check cleans up as well

  package=${BOOTPANE_PACKAGE:-}
  if [ -z "$package" ]; then
    echo "== making the package from $build"
    cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
      { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
    package=$(ls "$work"/package/bootpane_*.deb)
  fi
  echo "== installing $(basename "$package")"
  dpkg-query -W -f='${Package}\n' | sort >"$packages_before"
  cp "$package" "$work/"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=120 \
    "$work/$(basename "$package")" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; echo "FAIL: apt-get install"; exit 1; }

  failed=0
  fail() { echo "FAIL: $*"; failed=1; }

  [ "$(command -v bootpane-cli)" = /usr/bin/bootpane-cli ] || fail "bootpane-cli is not /usr/bin/bootpane-cli"
  got=$(bootpane-cli --version)
  [ "$got" = "bootpane-cli $version" ] && echo "ok: bootpane-cli --version: $got" || fail "bootpane-cli --version: $got"

  # A home of nobody's own, and a container made by the installed
  # bootpane-cli from two pictures with no symmetry, so a flipped or swapped
  # picture would not come back the same.
  home=$work/home
  mkdir -p "$home/pics"
  convert -size 40x30 xc:blue -fill red -draw 'rectangle 5,5 14,24' -draw 'rectangle 5,5 24,9' \
    BMP3:"$home/pics/boot.bmp"
  convert -size 24x16 gradient:yellow-green BMP3:"$home/pics/night.bmp"
  bootpane-cli pack -o "$home/StartUpRes.dll" 1="$home/pics/boot.bmp" 4="$home/pics/night.bmp" >/dev/null
  cp "$0" "$home/inside_x.sh"
  mkdir -m 700 "$home/run"  # the user's XDG_RUNTIME_DIR, which the session bus wants at once
  chown -R nobody:nogroup "$home"

  echo "== the installed window, as nobody, under Xvfb with openbox"
  # A clean environment: nothing of root's session, not even its X server;
  # a session bus of its own, as a desktop session has (without one, D-Bus
  # falls back to autolaunching a bus through the X server).
  # xvfb-run's choice of a free display can race with other test runs; a
  # server that did not start (xvfb-run fails before the script runs inside
  # it) or that it cannot reach (exit 75) is retried on another display.
  rc=75
  for _ in 1 2 3; do
    rc=0
    rm -f "$home/x-started"
    runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 PACKAGE_CHECK_INSIDE=1 \
      PACKAGE_CHECK_STARTED="$home/x-started" XDG_RUNTIME_DIR="$home/run" \
      xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24 -noreset" \
      dbus-run-session -- bash "$home/inside_x.sh" "$build" "$version" || rc=$?
    if [ "$rc" -ne 75 ] && { [ "$rc" -eq 0 ] || [ -e "$home/x-started" ]; }; then break; fi
    echo "the X server did not start or could not be reached; trying another display"
  done
  [ "$rc" -eq 0 ] || fail "the window's unpack (exit $rc)"
  if [ -f "$home/window.png" ]; then
    cp "$home/window.png" "$build/tests/installed_window.png"
    echo "screenshot: $build/tests/installed_window.png"
  fi

  # What the window wrote: the two pictures in nobody's data folder, nothing
  # beside the installed program, and packing them again gives the container
  # byte for byte.
  slots=$home/.local/share/Bootpane
  present=$(cd "$slots" 2>/dev/null && ls | xargs) || true
  [ "$present" = "1.bmp 4.bmp" ] && echo "ok: $slots holds $present" || fail "$slots holds '$present', not 1.bmp 4.bmp"
  [ "$(stat -c %U "$slots" 2>/dev/null)" = nobody ] || fail "$slots does not belong to nobody"
  ls /usr/bin/[1-8].bmp >/dev/null 2>&1 && fail "slot files were written into /usr/bin"
  if bootpane-cli pack -o "$work/again.dll" "$slots" >/dev/null && cmp -s "$home/StartUpRes.dll" "$work/again.dll"; then
    echo "ok: the slot files pack to the very container they came from"
  else
    fail "the slot files do not pack to the container they came from"
  fi
  exit $failed
fi

# Inside X, as nobody. -noreset keeps the server from restarting as this
# probe disconnects.
: >"$PACKAGE_CHECK_STARTED"
xwininfo -root >/dev/null 2>&1 || exit 75

pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

# wait_for SECONDS COMMAND...: polls COMMAND every tenth of a second.
wait_for() {
  local tries=$(($1 * 10)); shift
  for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# Openbox names itself the window manager a moment before it takes windows
# in; a window mapped in that moment is never framed nor shown. Its startup
# command runs once it does.
openbox --startup "touch $HOME/openbox-ready" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 test -e "$HOME/openbox-ready" || { echo "openbox did not start"; exit 1; }

bootpane >"$HOME/bootpane.log" 2>&1 &
pids+=($!)
find_main() { main=$(xdotool search --onlyvisible --name '^Bootpane$' | head -1) && [ -n "$main" ]; }
no_window() {
  echo "no window titled Bootpane appeared"
  ps -o pid,stat,etime,args -u nobody
  cat "$HOME/bootpane.log"
  echo "-- the screen's windows:"
  xwininfo -root -tree | grep -v '(has no name)'
  for id in $(xdotool search --name Bootpane); do
    echo "-- window $id:"
    xwininfo -id "$id" | grep -E 'Map State|Absolute|Width|Height'
    xprop -id "$id" WM_STATE _NET_WM_STATE WM_NAME _NET_WM_NAME
  done
  import -window root "$HOME/window.png"
  exit 1
}
wait_for 90 find_main || no_window
echo "ok: the installed window is up"

# 分解 StartUpRes, at (584, 40) in the window, 121 x 25: a click in its
# middle. A window that has only just appeared may not take the first click
# yet; the dialog is modal, so a second click can open no second one.
other_window() { [ "$(xdotool getactivewindow)" != "$main" ]; }
for _ in 1 2 3; do
  xdotool windowactivate --sync "$main" mousemove --window "$main" 644 52 click 1
  wait_for 5 other_window && break
done
other_window || { echo "no dialog opened"; exit 1; }
# The open dialog takes the keyboard with its file name box focused: the
# whole path typed there replaces the suggested name.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$HOME/StartUpRes.dll"
xdotool key Return

# The unpack ends with its message box; the window's title then names the
# slot file it shows last. The screen is kept either way: on a failure it
# shows the error box.
shows_slot_four() { xdotool getwindowname "$main" | grep -qF "$HOME/.local/share/Bootpane/4.bmp"; }
if wait_for 20 shows_slot_four; then
  sleep 0.5  # the message box's first frame
  import -window root "$HOME/window.png"
  echo "ok: the window shows $(xdotool getwindowname "$main")"
else
  import -window root "$HOME/window.png"
  echo "the window's title is '$(xdotool getwindowname "$main")'"
  cat "$HOME/bootpane.log"
  exit 1
fi
xdotool key Return  # the message box's OK
