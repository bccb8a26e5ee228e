#!/usr/bin/env bash
# Pictures of the desktop program on each of its tabs and of the About box, taken on a real X server
# (Xvfb) into BUILD/screenshots; the README shows two of them from docs/.
set -euo pipefail
build=${1:?build folder}
test_binary="$build/main_window_test"
if [ ! -x "$test_binary" ]; then
  echo "screenshots: the desktop program was not built; skipped"
  echo "screenshots: 0 passed, 0 failed"
  exit 0
fi
out="$build/screenshots"
rm -rf "$out"
mkdir -p "$out"
# -a takes a free display number: other X servers may run on this machine.
# The results report and the pupils' address window come from their own window test.
if KVIZOR_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$test_binary" screenshots >"$out/run.log" 2>&1 &&
  { [ ! -x "$build/results_report_test" ] || KVIZOR_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb timeout 120 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$build/results_report_test" >>"$out/run.log" 2>&1; }; then
  count=$(find "$out" -name '*.png' | wc -l)
  echo "screenshots: $count pictures in $out"
  if [ "$count" -ge 7 ]; then echo "screenshots: 1 passed, 0 failed"; else echo "screenshots: 0 passed, 1 failed"; exit 1; fi
else
  cat "$out/run.log"
  echo "screenshots: 0 passed, 1 failed"
  exit 1
fi
