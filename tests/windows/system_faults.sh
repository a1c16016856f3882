#!/bin/sh
# Faults the Windows tests cannot make from inside wine, made for real around
# one case of theirs (WindowsRealFault.*), which finds FOLDER in
# BOOTPANE_FAULT_FOLDER, named as wine names it:
#   system_faults.sh full-disk TESTS.EXE FOLDER
#     FOLDER on a tmpfs of 64 KiB, in a mount namespace of its own. Wine
#     opens files in its server, so the server must be one started inside
#     the namespace: one the prefix may still have running is waited for.
#   system_faults.sh read-only-folder TESTS.EXE FOLDER
#     FOLDER holding StartUpRes.dll, made immutable (chattr +i): no file can
#     be made, renamed or removed in it, by root either, as wine runs here.
# Exits 77 (skipped) where the fault cannot be made.
set -eu
fault=$1
tests=$2
folder=$3

# The case must have run and passed: a filter that matches no test passes too.
run_case() {
  output=$(BOOTPANE_FAULT_FOLDER="Z:$(printf %s "$folder" | tr / '\\')" wine "$tests" --gtest_filter="$1" 2>&1) || {
    printf '%s\n' "$output"
    return 1
  }
  printf '%s\n' "$output"
  printf '%s\n' "$output" | grep -q '^\[       OK \] WindowsRealFault\.'
}

case $fault in
  full-disk)
    mkdir -p "$folder"
    unshare --mount true 2>/dev/null || exit 77
    exec unshare --mount --propagation private "$0" full-disk-in-namespace "$tests" "$folder"
    ;;
  full-disk-in-namespace)
    mount -t tmpfs -o size=64k bootpane-full-disk "$folder" 2>/dev/null || exit 77
    wineserver -w
    status=0
    run_case 'WindowsRealFault.AFullDisk*' || status=$?
    wineserver -w
    exit $status
    ;;
  read-only-folder)
    # Made removable again however this ends, and first of all where an
    # earlier run was stopped before it could.
    trap 'chattr -i "$folder" 2>/dev/null; rm -rf "$folder"' EXIT
    trap 'exit 1' INT TERM HUP
    chattr -i "$folder" 2>/dev/null || true
    rm -rf "$folder"
    mkdir -p "$folder"
    printf old >"$folder/StartUpRes.dll"
    chattr +i "$folder" 2>/dev/null || exit 77
    run_case 'WindowsRealFault.AFolderNoFileMayBeMadeIn*'
    exit
    ;;
esac
echo "usage: system_faults.sh full-disk | read-only-folder TESTS.EXE FOLDER" >&2
exit 2
