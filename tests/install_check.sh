#!/usr/bin/env bash
# Installs the build into a folder of its own (`cmake --install --prefix`)
# and checks what a desktop and a shell find there: both programs, a desktop
# entry and AppStream data that their validators accept, an icon of the size
# its folder names, manual pages man reads without a warning, a completion
# that completes, the zsh and fish completions, bootpane-cli's picture
# module where the installed program finds it, and one version everywhere.
#   install_check.sh BUILD_DIR VERSION
# Exits 77 (ctest: skipped) when a validator is not installed.
set -euo pipefail

build=$1
version=$2

for tool in desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed; ./dev test installs it"; exit 77; }
done
completion_library=/usr/share/bash-completion/bash_completion
[ -r "$completion_library" ] || { echo "SKIPPED: bash-completion is not installed"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

for program in bin/bootpane bin/bootpane-cli; do
  [ -x "$prefix/$program" ] && ok "$program" || fail "$program is not installed as a program"
done

desktop=$prefix/share/applications/bootpane.desktop
metainfo=$prefix/share/metainfo/io.github.bootpane.bootpane.metainfo.xml
if out=$(desktop-file-validate "$desktop" 2>&1) && [ -z "$out" ]; then
  ok "desktop-file-validate"
else
  fail "desktop-file-validate: $out"
fi
grep -qx 'Exec=bootpane %f' "$desktop" || fail "the desktop entry does not start bootpane with the file"
if out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1); then
  ok "appstreamcli validate"
else
  fail "appstreamcli validate: $out"
fi
grep -q '<launchable type="desktop-id">bootpane.desktop</launchable>' "$metainfo" ||
  fail "the AppStream data does not launch bootpane.desktop"

# Each PNG's width and height, read from its header, match its folder's name.
icons=$prefix/share/icons/hicolor
[ -f "$icons/scalable/apps/bootpane.svg" ] || fail "no scalable icon"
pngs=0
for png in "$icons"/*x*/apps/bootpane.png; do
  folder=$(basename "$(dirname "$(dirname "$png")")")
  read -r width height < <(od -An -tu1 -j16 -N8 "$png" |
    awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }')
  [ "${width}x${height}" = "$folder" ] || fail "$folder/bootpane.png is ${width}x${height}"
  pngs=$((pngs + 1))
done
[ "$pngs" -ge 6 ] && ok "$pngs PNG icons of their folders' sizes" || fail "only $pngs PNG icons"

for page in bootpane bootpane-cli; do
  file=$prefix/share/man/man1/$page.1.gz
  if [ ! -f "$file" ]; then fail "no manual page $page.1.gz"; continue; fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null) || true
  [ -z "$warnings" ] && ok "man $page reads cleanly" || fail "man $page: $warnings"
  zcat "$file" | grep -q "^\.TH .* \"Bootpane $version\"" || fail "$page.1 does not name version $version"
done

[ "$("$prefix/bin/bootpane-cli" --version)" = "bootpane-cli $version" ] || fail "bootpane-cli --version is not $version"
zcat "$prefix/share/doc/bootpane/changelog.gz" | head -1 | grep -q "^bootpane ($version)" ||
  fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream data has no release $version"
[ -f "$prefix/share/doc/bootpane/copyright" ] || fail "no copyright file"

# complete WORDS...: what bash offers for the last word after the others.
complete_words() {
  bash -c '
    source "$1"; source "$2"; shift 2
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _bootpane_cli bootpane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | xargs' \
    _ "$completion_library" "$prefix/share/bash-completion/completions/bootpane-cli" "$@"
}
check_completion() {  # check_completion EXPECTED WORDS...
  local expected=$1 got; shift
  got=$(cd "$prefix" && complete_words "$@")
  [ "$got" = "$expected" ] && ok "completion of '$*': $got" || fail "completion of '$*': '$got', not '$expected'"
}
check_completion "convert help info pack sheet testcard unpack" bootpane-cli ""
check_completion "--help --version" bootpane-cli --
check_completion "contain cover stretch" bootpane-cli convert photo.jpg --fit ""
check_completion "diffusion none ordered" bootpane-cli convert --dither ""
check_completion "--directory --dry-run --help --quiet --salvage -C -h -n -q" bootpane-cli unpack -
check_completion "--help --json --quiet -h -q" bootpane-cli info -
check_completion "unpack" bootpane-cli help un
check_completion "--help --like --output --quiet --size --slot -h -o -q" bootpane-cli testcard -
check_completion "1 2 3 4 5 6 7 8" bootpane-cli testcard --size 800x480 --slot ""
mkdir -p "$prefix/pics" && touch "$prefix/pics/boot.bmp" "$prefix/pics/notes.txt"
check_completion "4=pics/boot.bmp" bootpane-cli pack -o out.dll 4=pics/
check_completion "bin" bootpane-cli unpack -C bi

# The shells' other completions, where they are looked for.
for file in share/zsh/vendor-completions/_bootpane-cli share/fish/vendor_completions.d/bootpane-cli.fish; do
  [ -s "$prefix/$file" ] && ok "$file" || fail "$file is not installed"
done

# The picture module beside the installed program: a convert of a PNG loads it.
module=$(find "$prefix" -path '*/bootpane/modules/bootpane-convert.so' -type f)
[ -n "$module" ] && ok "${module#"$prefix"/}" || fail "bootpane-convert.so is not installed"
printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x02\0\0\0\x90wS\xde\0\0\0\x0cIDAT\x08\xd7c\xf8\xcf\xc0\0\0\x03\x01\x01\0\x18\xdd\x8d\xb0\0\0\0\0IEND\xaeB`\x82' >"$prefix/dot.png"
if out=$("$prefix/bin/bootpane-cli" convert "$prefix/dot.png" --size 2x2 -o "$prefix/dot.bmp" 2>&1); then
  ok "the installed bootpane-cli converts a PNG"
else
  fail "the installed bootpane-cli cannot convert a PNG: $out"
fi

exit $failed
