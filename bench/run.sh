#!/usr/bin/env bash
# The benchmark table: temporax beside its floors (a static program with no
# C library, two system calls; a static musl C program; a static glibc C
# program, each printing one line) and the peers (GNU date, dateutils,
# busybox); one run timed from a small posix_spawn launcher on one pinned
# CPU in paired, shuffled rounds, a million lines with hyperfine, counted
# with callgrind and measured for peak memory (VmHWM at the exit stop),
# temporax.exe beside a trivial mingw program under Wine, then the calendar round trips of calendar_bench and
# TEMPORAX.COM in DOSBox at the pace of a slow PC, each figure printed beside
# its goal. Installs its peers (Debian packages), builds the program as the
# README's main-job command does (the default build, whose temporax is static;
# its dynamically linked twin is measured beside it) in build-bench, and writes
# its inputs (a million lines each) into a temporary folder. Figures, not a
# test: it never fails on a missed goal; tests/perf holds the gate.
#   BENCH_RUNS  hyperfine runs per command (default 30)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
peers=(hyperfine dateutils busybox valgrind time dosbox binutils musl-tools)
missing=()
for p in "${peers[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get install -y "${missing[@]}" || { $SUDO apt-get update && $SUDO apt-get install -y "${missing[@]}"; }
fi

build=$root/build-bench
jobs=$(nproc 2>/dev/null || echo 2)
# The default configuration, as the README's main-job command makes it; the
# tests are not built.
cmake -S . -B "$build" -DTEMPORAX_TESTS=OFF >/dev/null
targets=(temporax temporax_dynamic c_floor c_floor_musl floor_nolibc bench_launcher calendar_bench temporax_com)
# temporax.exe where mingw-w64 is installed.
if grep -q '^TEMPORAX_WINDOWS:BOOL=ON' "$build/CMakeCache.txt" && command -v x86_64-w64-mingw32-g++ >/dev/null; then
  targets+=(temporax_exe)
fi
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >/dev/null

work=$(mktemp -d /tmp/temporax-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/bench.py" --work "$work" --temporax "$build/temporax" --dynamic "$build/temporax_dynamic" \
  --floor "$build/bench/c_floor" --floor-musl "$build/bench/c_floor_musl" \
  --floor-nolibc "$build/bench/floor_nolibc" --launcher "$build/bench/bench_launcher" --exe "$build/win64/temporax.exe" \
  --calendar-bench "$build/bench/calendar_bench" --com "$build/TEMPORAX.COM" \
  --runs "${BENCH_RUNS:-30}" --source "$root"
