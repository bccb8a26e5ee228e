#!/usr/bin/env bash
# The whole tree built a second time with clang, warnings fatal, and its tests run there: code that only
# one compiler accepts (or only one warns about) is found here rather than in the fuzz build. Gets the
# release build folder as $1 and builds its own folder beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=${1:-$root/build}
clang_build="$(dirname "$release")/build-clang"
jobs=$(nproc)

command -v clang++ >/dev/null || { echo "clang build: clang++ is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }

# The point is the compiler's verdict: -O1 keeps this second build short while its tests still run quickly.
# Whatever the tree holds is built with the top-level defaults (the windows too, once they build by default).
CC=clang CXX=clang++ cmake -S "$root" -B "$clang_build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE=-O1 -DCMAKE_CXX_FLAGS_RELEASE=-O1 \
  -DCMAKE_C_FLAGS=-Werror -DCMAKE_CXX_FLAGS=-Werror >/dev/null
cmake --build "$clang_build" -j"$jobs"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$clang_build" --output-on-failure -j"$jobs" 2>&1 | tee "$log" || status=1
line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1 || true)
if [ -n "$line" ]; then
  fails=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\2/' <<<"$line")
  echo "clang: $((total - fails)) passed, $fails failed"
fi
exit "$status"
