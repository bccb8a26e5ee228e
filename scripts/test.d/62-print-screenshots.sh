#!/usr/bin/env bash
# Pictures of the printed test: the program's print preview (with and without the answer key) taken on a
# real X server (Xvfb, with a window manager when one is installed), and the pages of a PDF that
# kvizor-cli print wrote, rendered by pdftoppm, into BUILD/screenshots/print.
set -euo pipefail
build=${1:?build folder}
preview="$build/print_preview_test"
pdf_tests="$build/print_pdf_tests"
if [ ! -x "$preview" ] || [ ! -x "$pdf_tests" ]; then
  echo "print pictures: the desktop program was not built; skipped"
  echo "print pictures: 0 passed, 0 failed"
  exit 0
fi
out="$build/screenshots/print"
rm -rf "$out"
mkdir -p "$out"
status=0
# -a takes a free display number: other X servers may run on this machine.
KVIZOR_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "-screen 0 1100x800x24" \
  bash -c 'if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & sleep 1; fi; exec "$0"' "$preview" \
  >"$out/run.log" 2>&1 || status=1
KVIZOR_PRINT_SAMPLE="$out/sample.pdf" "$pdf_tests" --gtest_filter='*Key*' >>"$out/run.log" 2>&1 || status=1
[ -f "$out/sample.pdf" ] && pdftoppm -r 80 -png "$out/sample.pdf" "$out/page" >>"$out/run.log" 2>&1 || status=1
count=$(find "$out" -name '*.png' | wc -l)
echo "print pictures: $count pictures in $out"
if [ "$status" -eq 0 ] && [ "$count" -ge 4 ]; then
  echo "print pictures: 1 passed, 0 failed"
else
  cat "$out/run.log"
  echo "print pictures: 0 passed, 1 failed"
  exit 1
fi
