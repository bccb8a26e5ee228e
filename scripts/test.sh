#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test:
# the unit, socket and window tests, the same GUI-free tests under ASan/UBSan, the fuzz run, the browser
# tests and the screenshots of the desktop program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=$(nproc)
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passed=0
failed=0

# Adds the counts of a ctest run ("NN% tests passed, F tests failed out of T") to the totals.
count_ctest() {
  local line total fails
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)
  [ -n "$line" ] || return 0
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  passed=$((passed + total - fails))
  failed=$((failed + fails))
}

bash scripts/install-deps.sh

status=0
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVIZOR_GUI=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" 2>&1 | tee "$logs/release.log" || status=1
count_ctest "$logs/release.log"

# The windows' tests run once, in the release tree: Qt under the sanitizers would double the CI time
# for code whose decisions the GUI-free tests already cover.
cmake -S . -B build-asan -DKVIZOR_SANITIZE=ON -DKVIZOR_GUI=OFF -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" 2>&1 | tee "$logs/asan.log" || status=1
count_ctest "$logs/asan.log"

# Extra suites register themselves as scripts/test.d/NN-name.sh; each gets the release build folder.
# A suite that counts its cases prints "N passed, N failed" as its last such line.
for extra in scripts/test.d/*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  name=$(basename "$extra" .sh)
  if bash "$extra" "$root/build" 2>&1 | tee "$logs/$name.log"; then
    line=$(grep -E '^[A-Za-z]*:? ?[0-9]+ passed, [0-9]+ failed' "$logs/$name.log" | tail -n 1 || true)
    if [ -n "$line" ]; then
      passed=$((passed + $(sed -E 's/^[^0-9]*([0-9]+) passed.*/\1/' <<<"$line")))
      failed=$((failed + $(sed -E 's/.* ([0-9]+) failed.*/\1/' <<<"$line")))
    fi
  else
    echo "== $extra failed"
    status=1
    failed=$((failed + 1))
  fi
done

echo "all: $passed passed, $failed failed"
exit "$status"
