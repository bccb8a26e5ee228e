#!/usr/bin/env bash
# Pictures of the "Текст" and "Графика" tabs with a question laid out in the picture editor, taken on a
# real X server (Xvfb) into BUILD/screenshots/picture.
set -euo pipefail
build=${1:?build folder}
test_binary="$build/picture_editing_test"
if [ ! -x "$test_binary" ]; then
  echo "pictures: the desktop program was not built; skipped"
  echo "pictures: 0 passed, 0 failed"
  exit 0
fi
out="$build/screenshots/picture"
rm -rf "$out"
mkdir -p "$out"
# -a takes a free display number: other X servers may run on this machine.
if KVIZOR_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb timeout 120 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$test_binary" screenshots inTheProgram >"$out/run.log" 2>&1; then
  count=$(find "$out" -name '*.png' | wc -l)
  echo "pictures: $count pictures in $out"
  if [ "$count" -ge 6 ]; then echo "pictures: 1 passed, 0 failed"; else echo "pictures: 0 passed, 1 failed"; exit 1; fi
else
  cat "$out/run.log"
  echo "pictures: 0 passed, 1 failed"
  exit 1
fi
