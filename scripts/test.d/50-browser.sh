#!/usr/bin/env bash
# The pages in a real browser: the layer's interpreter in node, then every page system taken as a whole
# test in Debian's Chromium through the layer. Gets the release build folder as $1 (for kvizor-cli).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
suite="$root/tests/browser"

command -v node >/dev/null || { echo "browser tests: node is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
if [ -z "${KVIZOR_CHROMIUM:-}" ]; then
  KVIZOR_CHROMIUM=$(command -v chromium || true)
  [ -n "$KVIZOR_CHROMIUM" ] || { echo "browser tests: chromium is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
fi
export KVIZOR_CHROMIUM
export KVIZOR_CLI="${KVIZOR_CLI:-$build/kvizor-cli}"

cd "$suite"
# The lock file pins playwright-core; it drives the system's Chromium and never fetches a browser.
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
if [ -f package-lock.json ]; then npm ci --no-audit --no-fund --loglevel=error; else npm install --no-audit --no-fund --loglevel=error; fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
node --test --test-concurrency=1 unit/ e2e/ 2>&1 | tee "$log" || status=$?
# node's runner ends with "# pass N" and "# fail N" (or "ℹ pass N"); the test command adds them up.
pass=$(grep -E '^(# |ℹ )pass [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
fail=$(grep -E '^(# |ℹ )fail [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
echo "browser: ${pass:-0} passed, ${fail:-0} failed"
exit "$status"
