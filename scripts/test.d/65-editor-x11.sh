#!/usr/bin/env bash
# The question editor's tests once more on a real X server (Xvfb): only there does the desktop have a
# selection of its own that a middle click pastes and that a selection in a field would overwrite.
set -euo pipefail
build=${1:?build folder}
test_binary="$build/question_editor_window_test"
if [ ! -x "$test_binary" ]; then
  echo "editor on X11: the desktop program was not built; skipped"
  echo "editor on X11: 0 passed, 0 failed"
  exit 0
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# -a takes a free display number: other X servers may run on this machine.
status=0
KVIZOR_CLI="$build/kvizor-cli" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$test_binary" >"$log" 2>&1 || status=$?
grep -E '^(FAIL|Totals)' -A3 "$log" || true
if [ "$status" -ne 0 ] && ! grep -q '^Totals:' "$log"; then
  cat "$log"
  echo "editor on X11: 0 passed, 1 failed"
fi
exit "$status"
