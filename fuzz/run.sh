#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build for SECONDS:
#   fuzz/run.sh BUILD_DIR SECONDS
# The corpus each target grows is kept in BUILD_DIR/corpus/<target> and used
# again next time; the seeds are the BMP suite, read in place, and the
# containers fuzz_container_seeds writes, the pictures of every format
# fuzz_convert_seeds writes, the tests' HEIC and AVIF files
# fuzz_heif_seeds writes, and the sized pictures and cards
# fuzz_sheet_seeds writes. The targets of the sheets' own drawing (sheet,
# testcard, dither preview), small and quick, run a third of SECONDS each.
# Inputs that fail are saved in
# BUILD_DIR/findings/ and make the run fail. At the end each target's
# executions, rate and coverage are printed.
set -euo pipefail
build=$1 seconds=$2
suite="$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus/bmpsuite"
mkdir -p "$build/seeds/container" "$build/seeds/convert" "$build/seeds/heif" "$build/seeds/preview" \
  "$build/seeds/testcard" "$build/corpus/container" "$build/corpus/bmp" "$build/corpus/differential" \
  "$build/corpus/convert" "$build/corpus/heif" "$build/corpus/sheet" "$build/corpus/testcard" \
  "$build/corpus/preview" "$build/findings"
"$build/fuzz/fuzz_container_seeds" "$build/seeds/container"
"$build/fuzz/fuzz_convert_seeds" "$build/seeds/convert" >/dev/null
# libheif's encoders (x265) keep buffers they never free; only seeds are encoded.
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_heif_seeds" "$build/seeds/heif"
"$build/fuzz/fuzz_sheet_seeds" "$build/seeds/preview" "$build/seeds/testcard"
# The testcard's --like seeds: slot 3 of each container (option bytes 2, 1).
for container in "$build/seeds/container"/*; do
  { printf '\002\001'; cat "$container"; } >"$build/seeds/testcard/like-${container##*/}"
done

# Each allocation is held to a few pictures at the build's limit (the fuzz
# build's is small), so a reader that trusts a hostile header is caught, Qt's
# picture decoders too: they are not instrumented, but they allocate through
# the sanitizer's allocator, which the limits watch. The quarantine is kept
# small so that freed pictures do not count as resident.
pixels=$(sed -n 's/^BOOTPANE_MAX_IMAGE_PIXELS:STRING=//p' "$build/CMakeCache.txt")
malloc_mb=$(( ${pixels:-67108864} * 4 / 1048576 + 44 ))
options=(-malloc_limit_mb="$malloc_mb" -rss_limit_mb=1536 -timeout=15
         -print_final_stats=1 -artifact_prefix="$build/findings/")
# intercept_tls_get_addr=0: see ./dev, where the other sanitizer runs are.
export ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1:allocator_may_return_null=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# What the system's codecs leak themselves (fuzz/lsan.supp) is no finding.
export LSAN_OPTIONS=suppressions="$(cd "$(dirname "$0")" && pwd)/lsan.supp"

summary=()
# run TARGET TIME CORPUS SEEDS...
run() {
  local target=$1 time=$2; shift 2
  echo "== $target, ${time}s, pictures up to ${pixels:-?} pixels, allocations up to ${malloc_mb} MiB"
  local log="$build/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$time" "${options[@]}" "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "$target found a failure; the input is in $build/findings/" >&2
    return 1
  fi
  grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log"
  local execs time cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  time=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(grep -E '^#[0-9]+.*DONE' "$log" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  summary+=("$(printf '%-24s %10s execs %8s a second  cov %s' "$target" "$execs" "$time" "$cov")")
}

short=$(( (seconds + 2) / 3 ))
run fuzz_container_unpack "$seconds" "$build/corpus/container" "$build/seeds/container"
run fuzz_bmp_pack "$seconds" "$build/corpus/bmp" "$suite/g" "$suite/q" "$suite/b"
run fuzz_bmp_differential "$seconds" "$build/corpus/differential" "$suite/g" "$suite/q" "$suite/b"
run fuzz_convert "$seconds" "$build/corpus/convert" "$build/seeds/convert"
# The HEVC and AV1 decoders size their frame buffers from the coded stream,
# which the pictures' limit of this build does not reach: a stream larger
# than the size its file declares is decoded before the size is checked
# (a gap the convert path still has). Its allocations are held to the
# program's own bound, 600 MiB, not to this build's picture limit.
run fuzz_heif "$seconds" -malloc_limit_mb=640 "$build/corpus/heif" "$build/seeds/heif"
run fuzz_sheet "$short" "$build/corpus/sheet" "$build/seeds/container"
run fuzz_testcard "$short" "$build/corpus/testcard" "$build/seeds/testcard"
run fuzz_dither_preview "$short" "$build/corpus/preview" "$build/seeds/preview"
echo "== rates"
printf '%s\n' "${summary[@]}"
