#!/usr/bin/env bash
# What a file manager makes of a StartUpRes.dll once Bootpane is installed:
# installs the build into a folder of its own, points the XDG data folders at
# it, builds the MIME and desktop caches there as the package's triggers do,
# and asks xdg-mime and gio what each file is and what opens it.
#   mime_type_check.sh BUILD_DIR
# Exits 77 (ctest: skipped) when a tool is not installed.
set -euo pipefail

build=$1

for tool in xdg-mime gio update-mime-database update-desktop-database python3; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed; ./dev test installs it"; exit 77; }
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/prefix" >/dev/null

# The test root alone, beside the system's own types (a PNG must still be a
# PNG); no user settings of the machine's. xdg-mime asks gio on GNOME, and
# gio offers only a program it finds on the PATH.
export PATH=$root/prefix/bin:$PATH XDG_DATA_HOME=$root/user-data XDG_CONFIG_HOME=$root/user-config XDG_CONFIG_DIRS=$root/config
export XDG_DATA_DIRS=$root/prefix/share:/usr/share XDG_CURRENT_DESKTOP=GNOME HOME=$root/home
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CONFIG_DIRS" "$HOME"
update-mime-database "$root/prefix/share/mime"
update-desktop-database "$root/prefix/share/applications"

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# write FILE HEX...: a file of those bytes, then 1 KiB of picture words.
write() {
  local file=$1; shift
  python3 -c 'import sys; open(sys.argv[1], "wb").write(bytes.fromhex("".join(sys.argv[2:])) + b"\x1f\x00" * 512)' \
    "$root/files/$file" "$@"
}
mkdir -p "$root/files"
# A container's start: entry count 8, then slot 1's kind, width, height,
# dataSize and present field.
present="08000000 01000000 20000000 10000000 00040000 01000000"
absent_first="08000000 01000000 74334000 c4204000 00000000 00000000"
write StartUpRes.dll $present
write STARTUPRES.DLL $present
write startupres.Dll $absent_first
write backup-2019 $present
write "StartUpRes (2).dll" $absent_first
write swapped.bin "08000000 02000000 20000000 10000000 00040000 01000000"
# Files that start as a container does and then go otherwise, and files of
# other kinds: none of them is claimed.
write count-only.bin "08000000 01000000 20000000 10000000 00040000 07000000"
write other-kind.bin "08000000 03000000 20000000 10000000 00040000 01000000"
write seven.bin "07000000 01000000 20000000 10000000 00040000 01000000"
write library.dll "4d5a9000 03000000 04000000 ffff0000"
write picture.png "89504e47 0d0a1a0a 0000000d 49484452"

# file TYPE: what xdg-mime and gio say of each.
while read -r file expected; do
  by_xdg=$(xdg-mime query filetype "$root/files/$file")
  by_gio=$(gio info -a standard::content-type "$root/files/$file" | sed -n 's/^ *standard::content-type: //p')
  if [ "$by_xdg" = "$expected" ] && [ "$by_gio" = "$expected" ]; then
    ok "$file is $expected"
  else
    fail "$file: xdg-mime says $by_xdg, gio says $by_gio, not $expected"
  fi
done <<'TABLE'
StartUpRes.dll application/x-startupres
STARTUPRES.DLL application/x-startupres
startupres.Dll application/x-startupres
backup-2019 application/x-startupres
swapped.bin application/x-startupres
count-only.bin application/octet-stream
other-kind.bin application/octet-stream
seven.bin application/octet-stream
library.dll application/x-ms-dos-executable
picture.png image/png
TABLE
# A name with a space, which the table cannot hold: claimed by its bytes.
got=$(xdg-mime query filetype "$root/files/StartUpRes (2).dll")
[ "$got" = application/x-startupres ] && ok "'StartUpRes (2).dll' is $got" || fail "'StartUpRes (2).dll' is $got"

default=$(xdg-mime query default application/x-startupres 2>&1) || fail "xdg-mime query default: $default"
[ "$default" = bootpane.desktop ] && ok "xdg-mime opens it with $default" || fail "xdg-mime opens it with '$default'"
gio_default=$(gio mime application/x-startupres 2>&1) || fail "gio mime: $gio_default"
gio_default=${gio_default%%$'\n'*}
case "$gio_default" in
  *bootpane.desktop) ok "gio: $gio_default" ;;
  *) fail "gio: $gio_default" ;;
esac

# The desktop entry hands the file to the program: Exec takes %f.
grep -qx 'Exec=bootpane %f' "$root/prefix/share/applications/bootpane.desktop" && ok "Exec=bootpane %f" ||
  fail "the desktop entry does not pass the file: $(grep '^Exec=' "$root/prefix/share/applications/bootpane.desktop")"

exit $failed
