#!/usr/bin/env bash
# The AppStream data with and without a public address: both forms pass
# appstreamcli's pedantic check offline, the published one links its
# homepage and shows the README's pictures, which the source tree holds, and
# the unpublished one names no address at all.
#   metainfo_links_check.sh SOURCE_ROOT
# Exits 77 (ctest: skipped) when appstreamcli is not installed.
set -euo pipefail

source_root=$1
command -v appstreamcli >/dev/null || { echo "SKIPPED: appstreamcli is not installed; ./dev test installs it"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# write HOMEPAGE: the data as the build writes it for that address.
write() {
  local output=$work/io.github.bootpane.bootpane.metainfo.xml
  cmake -DSOURCE="$source_root/packaging/io.github.bootpane.bootpane.metainfo.xml" -DOUTPUT="$output" \
    -DHOMEPAGE="$1" -P "$source_root/packaging/write_metainfo.cmake"
  echo "$output"
}

validate() {  # validate FILE WHAT
  if out=$(appstreamcli validate --no-net --pedantic "$1" 2>&1); then ok "$2 passes appstreamcli"; else fail "$2: $out"; fi
}

data=$(write "")
validate "$data" "the data without an address"
grep -q '<url\|<screenshot' "$data" && fail "the data without an address names one: $(grep '<url\|<image' "$data")"

data=$(write "https://bootpane.test/project/")
validate "$data" "the data of a published Bootpane"
grep -qx '  <url type="homepage">https://bootpane.test/project/</url>' "$data" && ok "it links its homepage" ||
  fail "no homepage link"
images=$(sed -n 's|^ *<image>https://bootpane.test/project/docs/\(.*\)</image>$|\1|p' "$data")
[ "$(echo "$images" | xargs)" = "screenshot.png sheet.png testcard.png" ] && ok "screenshots: $(echo $images)" ||
  fail "screenshots: '$images'"
for image in $images; do
  [ -s "$source_root/docs/$image" ] || fail "docs/$image, a screenshot, is not in the source tree"
done
[ "$(grep -c '<screenshot type="default">' "$data")" = 1 ] && ok "one default screenshot" || fail "not one default screenshot"

exit $failed
