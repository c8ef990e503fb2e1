#!/usr/bin/env bash
# Every test: installs what the tests need (scripts/install-deps.sh --test),
# then builds and runs the unit and end-to-end tests twice, plainly and under
# AddressSanitizer and UndefinedBehaviorSanitizer. The plain build links
# temporax statically and checks its callgrind instruction counts (label
# perf), and runs the end-to-end table on the other machines too: DOSBox and
# FreeDOS in QEMU against TEMPORAX.COM, Wine against temporax.exe. Those
# programs are never built with the sanitizers, so the sanitizer build does
# not run them again. Then the fuzz targets run for a bounded time
# (FUZZ_SECONDS each, default 45).
#
# It ends with a summary: each build's CTest line, every test that did not
# run, and the time each part took. It fails when any test failed or did not
# run. Under CI (CI set, as .ci/run is run) or with TEMPORAX_REQUIRE_ALL=1 a
# test that cannot run here fails at once with its reason.
#   TEMPORAX_JOBS  parallel build and test jobs (default: the usable cores)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --test
jobs=${TEMPORAX_JOBS:-$(nproc 2>/dev/null || echo 2)}
started=$SECONDS

require=OFF
ci=$(printf '%s' "${CI:-}" | tr '[:upper:]' '[:lower:]')
if [ "${TEMPORAX_REQUIRE_ALL:-}" = 1 ] || { [ -n "$ci" ] && [ "$ci" != 0 ] && [ "$ci" != false ] && [ "$ci" != no ]; }; then
  require=ON
fi

summary=()
not_run=()
failed_tests=()
failures=0
total=0
total_failed=0

# Runs one build's tests; keeps CTest's summary line, the tests that did not
# run and those that failed, and goes on to the next part either way.
run_tests() {
  local name=$1 dir=$2 part_start=$SECONDS
  shift 2
  local log=$dir/ctest-summary.log rc=0
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" "$@" 2>&1 | tee "$log" || rc=$?
  local line
  line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
  [ -n "$line" ] || { line="CTest did not finish (exit $rc)"; failures=$((failures + 1)); }
  summary+=("$name: $line ($((SECONDS - part_start)) s)")
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    total_failed=$((total_failed + BASH_REMATCH[1]))
    total=$((total + BASH_REMATCH[2]))
  fi
  [ "$rc" -eq 0 ] || failures=$((failures + 1))
  local t
  while IFS= read -r t; do
    [ -n "$t" ] && not_run+=("$name: $t")
  done < <(awk '/^The following tests did not run:/ {on = 1; next} on && !/^\t/ {on = 0} on {sub(/^\t */, ""); print}' "$log")
  while IFS= read -r t; do
    [ -n "$t" ] && failed_tests+=("$name: $t")
  done < <(awk '/^The following tests FAILED:/ {on = 1; next} on && !/^\t/ {on = 0} on {sub(/^\t */, ""); print}' "$log")
}

# The project's own code is held to more warnings than the default build's,
# each an error.
strict=(-DTEMPORAX_WERROR=ON "-DTEMPORAX_EXTRA_WARNINGS=-Wconversion;-Wshadow;-Wsign-conversion")

part_start=$SECONDS
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTEMPORAX_STATIC=ON -DTEMPORAX_TESTS=ON "${strict[@]}" \
      -DTEMPORAX_REQUIRE_ALL="$require" | { grep -E '^-- (The end-to-end table|It does not run)' || true; }
cmake --build build -j"$jobs"
summary+=("plain build: built in $((SECONDS - part_start)) s")
run_tests "plain build" build

part_start=$SECONDS
cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DTEMPORAX_SANITIZE=ON -DTEMPORAX_TESTS=ON "${strict[@]}" \
      -DTEMPORAX_REQUIRE_ALL="$require" | { grep -E '^-- (The end-to-end table|It does not run)' || true; }
cmake --build build-san -j"$jobs"
summary+=("sanitizer build: built in $((SECONDS - part_start)) s")
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests "sanitizer build" build-san -LE perf

part_start=$SECONDS
if fuzz/run.sh; then
  summary+=("fuzz: found nothing ($((SECONDS - part_start)) s)")
else
  summary+=("fuzz: FAILED ($((SECONDS - part_start)) s)")
  failures=$((failures + 1))
fi

echo
echo "---- summary (${jobs} jobs, $((SECONDS - started)) s in all)"
printf '%s\n' "${summary[@]}"
if [ ${#not_run[@]} -gt 0 ]; then
  echo "tests that did not run:"
  printf '  %s\n' "${not_run[@]}"
else
  echo "tests that did not run: none"
fi
if [ ${#failed_tests[@]} -gt 0 ]; then
  echo "tests that failed:"
  printf '  %s\n' "${failed_tests[@]}"
fi
passed=$((total - total_failed))
echo "$(( total ? passed * 100 / total : 0 ))% tests passed, $total_failed tests failed out of $total"
if [ "$failures" -gt 0 ] || [ ${#not_run[@]} -gt 0 ]; then
  echo "NOT all tests passed"
  exit 1
fi
echo "all tests passed"
