#!/usr/bin/env bash
# Runs the ctest suite of the release and the ASan/UBSan build folders again and again, in parallel as
# the test command does, and counts the failures of each test. A test that fails even once in a run of
# 30 is flaky and fails the script; so does a run that leaves a process of the build behind.
#
#   bash scripts/stress-tests.sh [RUNS] [BUILD_DIR...]
#
# RUNS defaults to 30, the build folders to build and build-asan (each must be built already).
# STRESS_JOBS sets the parallelism (default: nproc).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
runs=${1:-30}
shift || true
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build build-asan)
jobs=${STRESS_JOBS:-$(nproc)}
logs=$(mktemp -d "${TMPDIR:-/tmp}/kvizor-stress.XXXXXX")

# The sanitizer settings of the test command, so that the ASan tree runs as it does there.
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions="$root/scripts/lsan.supp":print_suppressions=0

for b in "${builds[@]}"; do
  if [ ! -f "$b/CTestTestfile.cmake" ]; then
    echo "stress: $b is not a built test folder" >&2
    exit 2
  fi
done

# The processes that a run of the suite started and left alive: after a run there must be none (a test
# that fails must still end its child processes). An orphan has lost its parent, so each run marks its
# processes through the environment, which every child inherits; only programs of the build folder
# itself are looked at.
leftovers() {
  local dir exe
  dir=$(cd "$1" && pwd)
  for p in /proc/[0-9]*; do
    exe=$(readlink "$p/exe" 2>/dev/null) || continue
    case "$exe" in "$dir"/*) ;; *) continue ;; esac
    if tr '\0' '\n' <"$p/environ" 2>/dev/null | grep -qx "KVIZOR_STRESS_RUN=$2"; then echo "${p#/proc/} $exe"; fi
  done
}

declare -A failures=()
total_failed_runs=0
for ((i = 1; i <= runs; i++)); do
  for b in "${builds[@]}"; do
    log="$logs/$(basename "$b")-$i.log"
    mark="$$-$i-$(basename "$b")"
    KVIZOR_STRESS_RUN=$mark ctest --test-dir "$b" -j"$jobs" --output-on-failure >"$log" 2>&1
    rc=$?
    # ctest lists each failed test as "<tab>NN - Name (Failed)" (or Timeout, Not Run, ...).
    failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]+[0-9]+ - (.+) \([^()]+\)$/\1/p')
    if [ "$rc" -ne 0 ] && [ -z "$failed" ]; then failed="(ctest itself, see $log)"; fi
    while IFS= read -r name; do
      [ -n "$name" ] || continue
      key="$(basename "$b"): $name"
      failures[$key]=$((${failures[$key]:-0} + 1))
    done <<<"$failed"
    left=$(leftovers "$b" "$mark")
    if [ -n "$left" ]; then
      key="$(basename "$b"): (process left running)"
      failures[$key]=$((${failures[$key]:-0} + 1))
      echo "run $i $b: left running:" "$left"
      # They belong to this run alone (their program lives in this build folder): end them by id.
      while read -r pid _; do kill -KILL "$pid" 2>/dev/null; done <<<"$left"
    fi
    if [ "$rc" -ne 0 ] || [ -n "$left" ]; then
      total_failed_runs=$((total_failed_runs + 1))
      echo "run $i $b: FAILED ($(grep -c . <<<"$failed") tests), log kept in $log"
    else
      echo "run $i $b: ok ($(grep -oE 'out of [0-9]+' "$log" | tail -n 1))"
      rm -f "$log"
    fi
  done
done

echo
if [ ${#failures[@]} -eq 0 ]; then
  echo "stress: $runs runs of ${builds[*]} at -j$jobs, no failure"
  rmdir "$logs" 2>/dev/null
  exit 0
fi
echo "stress: failures per test over $runs runs at -j$jobs (logs in $logs):"
for key in "${!failures[@]}"; do printf '%4d  %s\n' "${failures[$key]}" "$key"; done | sort -rn
exit 1
