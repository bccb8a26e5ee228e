#!/usr/bin/env bash
# Peak memory of `kvizor-cli summary` and `kvizor-cli generate` on three small project folders that once
# took gigabytes (see make_fixtures.cpp), against the aim:
#   summary  <= 4 x the unpacked summary text + the decoded pictures (each file once) + 64 MB
#   generate <= 6 x the unpacked summary text + the decoded pictures (each file once) + 64 MB
# A ratio (peak / aim) of at most 1.00 meets the aim. Not a timed test; not run by CI.
#
# usage: bench/memory/peak_rss.sh [BUILD_DIR] [OTHER_KVIZOR_CLI ...]
#   BUILD_DIR is configured with -DKVIZOR_BENCHMARKS=ON when it lacks the fixture writer; each further
#   argument is another kvizor-cli (an older build, say) measured on the same folders in the same run.
#   env: CHARACTERS (40000000) is the length of the long line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-bench}
shift || true
if [ ! -x "$build/memory_fixtures" ] || [ ! -x "$build/kvizor-cli" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVIZOR_BENCHMARKS=ON -DKVIZOR_TESTS=OFF >/dev/null
  cmake --build "$build" -j"${JOBS:-4}" --target memory_fixtures kvizor-cli >/dev/null
fi
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
declare -A summary_bytes
while read -r name bytes; do summary_bytes[$name]=$bytes; done \
  < <("$build/memory_fixtures" "$work/fixtures" "${CHARACTERS:-40000000}")

# Decoded size of each folder's pictures, every file counted once: the 30000 x 30000 background is refused
# before it is decoded, the 10000 x 10000 picture is kept once at 3 bytes a pixel.
declare -A picture_bytes=([big-background]=0 [same-picture]=300000000 [long-line]=0)

peak_kb() {  # peak resident set of a command, in KiB; its exit code does not matter here
  /usr/bin/time -f '%M' -o "$work/time" "$@" >/dev/null 2>"$work/stderr" || true
  tail -n 1 "$work/time"
}

printf '%-16s %-9s %-40s %10s %10s %7s\n' folder verb program "peak MB" "aim MB" ratio
for cli in "$build/kvizor-cli" "$@"; do
  for name in big-background same-picture long-line; do
    folder="$work/fixtures/$name"
    for verb in summary generate; do
      factor=4
      args=(summary "$folder/P.qtx")
      if [ "$verb" = generate ]; then
        factor=6
        rm -rf "$work/out"
        args=(generate "$folder/P.qtx" --out "$work/out")
      fi
      kb=$(peak_kb "$cli" "${args[@]}")
      aim=$(( factor * summary_bytes[$name] + picture_bytes[$name] + 64 * 1024 * 1024 ))
      awk -v n="$name" -v v="$verb" -v p="$cli" -v kb="$kb" -v aim="$aim" 'BEGIN {
        printf "%-16s %-9s %-40s %10.1f %10.1f %7.2f\n", n, v, p, kb / 1024, aim / 1048576, kb * 1024 / aim }'
    done
  done
done
