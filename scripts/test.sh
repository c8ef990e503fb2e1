#!/usr/bin/env bash
# Every test: installs what the tests need, then builds and runs the unit and
# end-to-end tests twice, plainly and under AddressSanitizer and
# UndefinedBehaviorSanitizer. Each build also builds TEMPORAX.COM, and its
# CTest test dosbox runs the end-to-end table against it in DOSBox; the plain
# build's test freedos runs it on FreeDOS booted in QEMU. The plain
# build links temporax statically and checks its callgrind instruction counts
# (label perf); then the fuzz targets run for a bounded time (FUZZ_SECONDS
# each, default 45).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTEMPORAX_STATIC=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DTEMPORAX_SANITIZE=ON >/dev/null
cmake --build build-san -j"$jobs"
# faketime is preloaded ahead of the ASan runtime in the end-to-end runs.
ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-san --output-on-failure -j"$jobs" -LE perf

fuzz/run.sh
echo "all tests passed"
