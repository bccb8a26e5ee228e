#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it: scripts/run.sh [PROJECT.qtx]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "kvizor: no display (DISPLAY and WAYLAND_DISPLAY are unset); run it under a desktop, or as 'xvfb-run -a bash scripts/run.sh', or use build/kvizor-cli for generating and serving without windows" >&2
  exit 1
fi
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVIZOR_GUI=ON -DKVIZOR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kvizor kvizor-cli
# Port 80 needs a capability on Linux; grant it where setcap works (a refused bind moves to the next port).
{ setcap cap_net_bind_service=+ep build/kvizor || sudo -n setcap cap_net_bind_service=+ep build/kvizor; } 2>/dev/null || true
exec ./build/kvizor "$@"
