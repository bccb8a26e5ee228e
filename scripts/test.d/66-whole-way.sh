#!/usr/bin/env bash
# The whole way a teacher goes, in the real program on a real X server (Xvfb): a project made, questions
# typed, a picture placed, pages made in every system, a pupil in headless Chromium taking the test
# through the program's server, and the saved file opened again. Gets the release build folder as $1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
test_binary="$build/whole_way_test"
if [ ! -x "$test_binary" ]; then
  echo "whole-way: the desktop program was not built; skipped"
  echo "whole-way: 0 passed, 0 failed"
  exit 0
fi
# The pupil drives Chromium with the browser suite's pinned puppeteer-core; it never fetches a browser.
if command -v node >/dev/null && [ ! -d "$root/tests/browser/node_modules/puppeteer-core" ]; then
  (cd "$root/tests/browser" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# -a takes a free display number: other X servers may run on this machine.
KVIZOR_CLI="$build/kvizor-cli" QT_QPA_PLATFORM=xcb timeout 150 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$test_binary" >"$log" 2>&1 || status=$?
grep -E '^(PASS|FAIL|SKIP|Totals|   Loc)' "$log" || true
if ! grep -qE '^Totals:' "$log"; then
  cat "$log"
  echo "whole-way: 0 passed, 1 failed"
  exit 1
fi
# The seven steps count; the set-up and the clean-up around them count only when they fail.
passed=$(grep -cE '^PASS   : WholeWay::[a-zA-Z]+\(\)' "$log" | tr -d ' ' || true)
passed=$((passed - $(grep -cE '^PASS   : WholeWay::(initTestCase|cleanupTestCase)\(\)' "$log" || true)))
# A step may report more than one failure (its check, then a dialog left open): it counts once.
failed=$( { grep -oE '^FAIL!  : WholeWay::[a-zA-Z]+' "$log" || true; } | sort -u | wc -l)
echo "whole-way: $passed passed, $failed failed"
[ "$failed" -eq 0 ] || status=1
exit "$status"
