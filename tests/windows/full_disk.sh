#!/bin/sh
# A disk that really fills up, under wine: the Windows tests' full-disk case
# (WindowsFullDisk.*) run in a mount namespace of its own, on a tmpfs of
# 64 KiB mounted over FOLDER. Wine opens files in its server, so the server
# must be one started inside the namespace: one the prefix may still have
# running outside it is waited for first.
#   full_disk.sh TESTS.EXE FOLDER
# Exits 77 (skipped) where no mount namespace or tmpfs can be had.
set -eu
tests=$1
folder=$2
mkdir -p "$folder"
unshare --mount true 2>/dev/null || exit 77
exec unshare --mount --propagation private sh -c '
  mount -t tmpfs -o size=64k bootpane-full-disk "$2" 2>/dev/null || exit 77
  wineserver -w
  BOOTPANE_FULL_DISK_FOLDER="Z:$(printf %s "$2" | tr / "\\\\")" wine "$1" --gtest_filter="WindowsFullDisk.*" --gtest_brief=1
  status=$?
  wineserver -w
  exit $status
' sh "$tests" "$folder"
