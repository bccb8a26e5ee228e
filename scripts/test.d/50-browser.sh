#!/usr/bin/env bash
# The pages in real browsers: the layer's interpreter in node, then every page system taken as a whole
# test in Debian's Chromium and, at the same time, in Debian's Firefox ESR, both through the program's
# server. Gets the release build folder as $1 (for kvizor-cli).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
suite="$root/tests/browser"

command -v node >/dev/null || { echo "browser tests: node is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
KVIZOR_CHROMIUM=${KVIZOR_CHROMIUM:-$(command -v chromium || true)}
[ -n "$KVIZOR_CHROMIUM" ] || { echo "browser tests: chromium is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
KVIZOR_FIREFOX=${KVIZOR_FIREFOX:-$(command -v firefox-esr || true)}
[ -n "$KVIZOR_FIREFOX" ] || { echo "browser tests: firefox-esr is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
export KVIZOR_CHROMIUM KVIZOR_FIREFOX
export KVIZOR_CLI="${KVIZOR_CLI:-$build/kvizor-cli}"

cd "$suite"
# The lock file pins puppeteer-core; it drives the system's browsers and never fetches one.
export PUPPETEER_SKIP_DOWNLOAD=1
npm ci --no-audit --no-fund --loglevel=error

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
# Firefox takes what a pupil meets; the layer put in directly is the preview's way, in Chromium's engine.
KVIZOR_BROWSER=chromium node --test --test-concurrency=1 unit/ e2e/ >"$logs/chromium.log" 2>&1 &
chromium_pid=$!
KVIZOR_BROWSER=firefox node --test --test-concurrency=1 e2e/pages.test.js e2e/layer.test.js e2e/phone.test.js e2e/journal.test.js e2e/school.test.js e2e/scorm.test.js >"$logs/firefox.log" 2>&1 &
firefox_pid=$!
status=0
wait "$chromium_pid" || status=1
wait "$firefox_pid" || status=1

pass=0
fail=0
for browser in chromium firefox; do
  log="$logs/$browser.log"
  echo "== browser suite in $browser"
  # Every test's name and result; the details of failures only.
  if grep -qE '^not ok|^\s+not ok' "$log"; then cat "$log"; else grep -E '^\s*(ok|not ok) ' "$log"; fi
  # node's runner ends with "# pass N" and "# fail N" (or "ℹ pass N").
  p=$(grep -E '^(# |ℹ )pass [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
  f=$(grep -E '^(# |ℹ )fail [0-9]+' "$log" | tail -n 1 | grep -oE '[0-9]+' || echo 0)
  echo "$browser: ${p:-0} passed, ${f:-0} failed"
  pass=$((pass + ${p:-0}))
  fail=$((fail + ${f:-0}))
done
echo "browser: $pass passed, $fail failed"
exit "$status"
