#!/usr/bin/env bash
# Bounded fuzz runs of every parser of outside bytes, all at the same time: the libFuzzer targets (built
# with clang in their own folder beside the release one, which comes as $1) and the loop over the
# browser layer's VBScript interpreter in node. Each target starts from its seed corpus in the tree;
# the corpus grows in a scratch folder. A crash, a hang or a runaway allocation fails the run: the
# fuzzer's report and the input that did it (base64, and as a file under build-fuzz/fuzz-artifacts)
# go into the log.
#   KVIZOR_FUZZ_SECONDS  time of each target (default 100; they run in parallel)
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
release=${1:-$root/build}
fuzz_build="$(dirname "$release")/build-fuzz"
seconds=${KVIZOR_FUZZ_SECONDS:-100}

# The target, its longest input and its seed files. The inputs stay near the size of what the parsers
# meet: a request header, a mime.types file, a small test, a small picture, a file of questions.
# A fourth field names a dictionary of the format's words.
targets=(
  "parse_http_header_fuzz 20000 tests/server/fuzz/corpus/parse_http_header/*"
  "mime_types_fuzz 8192 tests/server/fuzz/corpus/mime_types/*"
  "result_post_fuzz 16384 tests/server/fuzz/corpus/result_post/*"
  "packed_code_fuzz 16384 tests/document/fuzz/corpus/packed_code/*"
  "summary_text_fuzz 32768 tests/document/fuzz/corpus/summary_text/* tests/document/fuzz/corpus/summary_text.dict"
  "jpeg_fuzz 16384 tests/document/fuzz/corpus/jpeg/*"
  "save_journal_fuzz 4096 tests/document/fuzz/corpus/save_journal/*"
  "gift_import_fuzz 32768 tests/interchange/fuzz/corpus/gift-*"
  "aiken_import_fuzz 32768 tests/interchange/fuzz/corpus/aiken-*"
  "moodle_xml_import_fuzz 32768 tests/interchange/fuzz/corpus/moodle_xml-*"
  "journal_report_fuzz 65536 tests/report/fuzz/corpus/journal_report/*"
)

CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz_build" -DKVIZOR_FUZZ=ON -DKVIZOR_GUI=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
  { echo "fuzz: configure failed"; exit 1; }
cmake --build "$fuzz_build" -j"$(nproc)" --target fuzzers >"$fuzz_build/fuzz-build.log" 2>&1 ||
  { tail -n 40 "$fuzz_build/fuzz-build.log"; echo "fuzz: build failed"; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
artifacts="$fuzz_build/fuzz-artifacts"
mkdir -p "$artifacts"

names=()
for t in "${targets[@]}"; do
  read -r target maxlen seeds dictFile <<<"$t"
  name=${target%_fuzz}
  names+=("$name")
  mkdir -p "$work/$name/corpus" "$artifacts/$name"
  # shellcheck disable=SC2086 # the seeds are a pattern
  cp $root/$seeds "$work/$name/corpus/"
  dict=()
  [ -n "$dictFile" ] && dict=(-dict="$root/$dictFile")
  # TMPDIR: whatever a target leaves behind goes with the scratch folder.
  (cd "$work/$name" && TMPDIR="$work/$name" exec "$fuzz_build/$target" -max_total_time="$seconds" \
    -max_len="$maxlen" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/$name/" "${dict[@]}" corpus >"$work/$name.log" 2>&1) &
  pids+=($!)
done
names+=(vbscript)
mkdir -p "$artifacts/vbscript"
node "$root/tests/browser/fuzz/vbscript_fuzz.js" --seconds "$seconds" --artifacts "$artifacts/vbscript" \
  >"$work/vbscript.log" 2>&1 &
pids+=($!)

passed=0
failed=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz: $name: $(grep -E '^(stat::number_of_executed_units|#[0-9]+.*DONE|vbscript fuzz: [0-9]+ inputs)' \
      "$work/$name.log" | tail -n 1)"
  else
    failed=$((failed + 1))
    echo "fuzz: $name FAILED; its report:"
    tail -n 80 "$work/$name.log"
    # libFuzzer names its finds crash-*, leak-*, timeout-*, oom-*, slow-unit-*; the loop writes *.vbs.
    for f in "$artifacts/$name"/*; do
      [ -f "$f" ] || continue
      [ "$(find "$f" -newer "$work" 2>/dev/null)" ] || continue
      echo "fuzz: $name: input kept in $f, base64: $(base64 -w0 "$f")"
    done
  fi
done
pids=()
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
