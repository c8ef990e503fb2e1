#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each for
# a bounded time, starting from the committed seed corpus; new inputs gather in
# the build folder, never in fuzz/corpus. A finding (crash, sanitizer report,
# broken invariant, timeout) stops the script with a failure and leaves the
# input beside the build as crash-*, leak-* or timeout-*.
#   FUZZ_SECONDS  seconds per target (default 45)
#   FUZZ_JOBS     compile jobs (default: the processors, at most 8)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-45}
build=build-fuzz
# A shared machine: at most 8 compile jobs unless FUZZ_JOBS says otherwise.
jobs=${FUZZ_JOBS:-$(n=$(nproc 2>/dev/null || echo 2); echo $((n > 8 ? 8 : n)))}
# The fuzz targets link the core with the fake platform; the static program,
# which the musl link builds with g++ alone, is not wanted here.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
      -DTEMPORAX_TESTS=OFF -DTEMPORAX_STATIC=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target command_stream_fuzz getdt_fuzz
for target in command_stream getdt; do
  work="$build/corpus-$target"
  mkdir -p "$work" "$build/findings"
  echo "fuzzing $target for $seconds s"
  "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$work" "fuzz/corpus/$target" 2>"$build/$target.log" \
    || { tail -n 60 "$build/$target.log"; echo "fuzz target $target found a fault"; exit 1; }
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/$target.log" | sed "s/^/  $target /"
done
echo "fuzzing found nothing"
