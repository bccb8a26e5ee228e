#!/usr/bin/env bash
# Bounded libFuzzer run of the web server's request parsers. Needs clang; gets the release build folder
# as $1 and builds its own clang folder beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=${1:-$root/build}
fuzz_build="$(dirname "$release")/build-fuzz"
seconds=${KVIZOR_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -DKVIZOR_FUZZ=ON -DKVIZOR_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$fuzz_build" -j"$(nproc)" --target parse_http_header_fuzz

# The corpus grows in a scratch folder; the seeds in the tree stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/tests/server/fuzz/corpus/* "$work"/
"$fuzz_build"/parse_http_header_fuzz -max_total_time="$seconds" -max_len=20000 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work"
