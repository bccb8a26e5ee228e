#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVIZOR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kvizor-cli
# Port 80 needs a capability on Linux; grant it where setcap works (a refused bind moves to the next port).
{ setcap cap_net_bind_service=+ep build/kvizor-cli || sudo -n setcap cap_net_bind_service=+ep build/kvizor-cli; } 2>/dev/null || true
exec ./build/kvizor-cli "${@:---help}"
