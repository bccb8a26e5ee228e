#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVIZOR_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target kvizor-cli
exec ./build/kvizor-cli "${@:---help}"
