#!/usr/bin/env bash
# The manual pages as man shows them once installed, in a C locale (a fresh
# root, a remote shell without LANG) and in a UTF-8 one: no warning from man
# or groff (a Chinese character the C locale cannot show is one), the
# window's captions readable in both, and the Chinese page where
# `man -L zh_CN bootpane` looks.
#   manual_pages_check.sh BUILD_DIR
# Exits 77 (ctest: skipped) when man is not installed.
set -euo pipefail

build=$1
command -v man >/dev/null || { echo "SKIPPED: man is not installed; ./dev test installs it"; exit 77; }

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
export MANPATH=$prefix/share/man MANWIDTH=80
unset LANGUAGE LANG LC_MESSAGES

failed=0
fail() { echo "FAIL: $*"; failed=1; }
ok() { echo "ok: $*"; }

# show LOCALE LANGUAGE PAGE: the page as man finds and renders it; its
# warnings in $prefix/warnings.
show() { LC_ALL=$1 man --warnings -L "$2" "$3" 2>"$prefix/warnings" | sed 's/\x08.//g'; }

# LOCALE LANGUAGE PAGE TEXT: the rendered page holds TEXT (after man has
# joined the lines of a paragraph) and man says nothing else.
while IFS='|' read -r locale language page text; do
  rendered=$(show "$locale" "$language" "$page" | tr -s ' \n' ' ')
  warnings=$(cat "$prefix/warnings")
  if [ -n "$warnings" ]; then
    fail "LC_ALL=$locale man -L $language $page warns: $(echo "$warnings" | head -3)"
  elif [[ "$rendered" != *"$text"* ]]; then
    fail "LC_ALL=$locale man -L $language $page lacks '$text'"
  else
    ok "LC_ALL=$locale man -L $language $page: '$text', no warning"
  fi
done <<'TABLE'
C|C|bootpane|The buttons Pick BMP1 to Pick BMP8 each pick
C|C|bootpane|Pack StartUpRes asks where to write
C|C|bootpane|Unpack StartUpRes asks for a StartUpRes.dll
C|C|bootpane|or reads N: not present when the slot
C|C|bootpane|bootpane [FILE]
C.UTF-8|C|bootpane|The buttons 指定BMP1 (Pick BMP1) to 指定BMP8 (Pick BMP8) each pick
C.UTF-8|C|bootpane|合成 StartUpRes (Pack StartUpRes) asks where to write
C.UTF-8|C|bootpane|分解 StartUpRes (Unpack StartUpRes) asks for a StartUpRes.dll
C.UTF-8|C|bootpane|or reads N:不存在 (N: not present) when
C|C|bootpane-cli|bootpane-cli info
C.UTF-8|C|bootpane-cli|bootpane-cli info
C.UTF-8|zh_CN|bootpane|bootpane - 合成与分解导航仪的开机画面
C.UTF-8|zh_CN|bootpane|按钮 指定BMP1 至 指定BMP8 各为自己的槽位选择一个 BMP 文件并立即显示；
TABLE

# Every rendered line of the Chinese page fits the terminal, a Chinese
# character two columns wide: troff found a place to break each.
wide=$(show C.UTF-8 zh_CN bootpane | python3 -c '
import sys, unicodedata
for line in sys.stdin:
    line = line.rstrip("\n")
    if sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line) > 80:
        print(line)
        break')
[ -z "$wide" ] && ok "the Chinese page's lines fit 80 columns" || fail "a line of the Chinese page is too wide: $wide"

# No Chinese character is left in the English page as a C locale shows it.
leftover=$(show C C bootpane | LC_ALL=C grep -c '[^[:print:][:space:]]' || true)
[ "$leftover" = 0 ] && ok "the C locale's page is plain ASCII" || fail "$leftover lines of the C locale's page are not ASCII"

exit $failed
