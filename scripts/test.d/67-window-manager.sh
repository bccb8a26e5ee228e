#!/usr/bin/env bash
# The desktop program under a real window manager (openbox on Xvfb), opened on a project from the
# command line: its title reads exactly "KVIZOR - " and the project's name, and its whole frame, title
# bar included, stands on the screen. A screenshot lands in BUILD/window-manager.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
if [ ! -x "$build/kvizor" ] || [ ! -x "$build/kvizor-cli" ] || ! command -v openbox >/dev/null; then
  echo "window manager: the desktop program or openbox is missing; skipped"
  echo "window manager: 0 passed, 0 failed"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/Физика"
printf '::Q1:: Сколько будет 2+2? {=четыре ~пять}\n' >"$work/q.gift"
"$build/kvizor-cli" import "$work/q.gift" --format gift --out "$work/home/Физика/Физика.qtx" >/dev/null 2>&1
cat >"$work/session.sh" <<SESSION
set -u
openbox >"$work/openbox.log" 2>&1 &
sleep 1
cd /
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" "$build/kvizor" "$work/home/Физика/Физика.qtx" >"$work/kvizor.log" 2>&1 &
program=\$!
/usr/bin/python3 "$root/scripts/window_frame.py" "KVIZOR - Физика" "$build/window-manager.png" 30
status=\$?
kill \$program 2>/dev/null
wait \$program 2>/dev/null
exit \$status
SESSION
status=0
# -a takes a free display number: other X servers may run on this machine.
QT_QPA_PLATFORM=xcb timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" || status=$?
if [ "$status" -eq 0 ]; then
  echo "window manager: 1 passed, 0 failed"
else
  cat "$work/kvizor.log" 2>/dev/null || true
  echo "window manager: 0 passed, 1 failed"
  exit 1
fi
