#!/usr/bin/env bash
# The built desktop program as a person starts it: on a real X server (Xvfb) it shows its window (a
# screenshot lands in BUILD/launch.png), and a close request from the window's close box ends it within
# five seconds with exit code 0. Gets the release build folder as $1.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
if [ ! -x "$build/kvizor" ]; then
  echo "launch: the desktop program was not built; skipped"
  echo "launch: 0 passed, 0 failed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/session.sh" <<SESSION
set -u
cd "$work"
"$build/kvizor" >"$work/kvizor.log" 2>&1 &
program=\$!
/usr/bin/python3 "$root/scripts/x11_window.py" KVIZOR "$build/launch.png" 30 || { kill \$program; exit 10; }
for _ in \$(seq 50); do
  kill -0 \$program 2>/dev/null || break
  sleep 0.1
done
if kill -0 \$program 2>/dev/null; then kill -9 \$program; echo "launch: still running 5 s after the close request"; exit 11; fi
wait \$program
SESSION
status=0
# -a takes a free display number: other X servers may run on this machine.
QT_QPA_PLATFORM=xcb timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" || status=$?
if [ "$status" -eq 0 ]; then
  echo "launch: started, showed its window and quit on the close request with exit 0"
  echo "launch: 1 passed, 0 failed"
else
  echo "launch: exit $status"; cat "$work/kvizor.log" 2>/dev/null || true
  echo "launch: 0 passed, 1 failed"
  exit 1
fi
