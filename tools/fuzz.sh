#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for the given number of seconds (default 30). A finding stops the run with a failure
# and prints the input that reproduces it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

[ -n "${ZELVO_SETUP_DONE:-}" ] || ./tools/setup.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=build/fuzz/runs
mkdir -p "$work"
: >"$work/findings.txt"
status=0
for seeds in fuzz/corpus/*/; do
  target=$(basename "$seeds")
  corpus="$work/corpus/$target"
  mkdir -p "$corpus" "$work/findings/$target"
  cp -n "$seeds"* "$corpus"/ 2>/dev/null || true
  echo "== $target (${seconds}s)"
  if ! "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/findings/$target/" -close_fd_mask=1 "$corpus" \
      >"$work/$target.log" 2>&1; then
    status=1
    {
      echo "fuzz target $target failed:"
      grep -E 'ERROR|check failed|disagree|runtime error|SUMMARY|out-of-memory|timeout' \
        "$work/$target.log" | head -n 20 || true
      for finding in "$work/findings/$target"/*; do
        [ -f "$finding" ] || continue
        echo "reproducing input $finding (base64): $(base64 -w0 "$finding" | head -c 4000)"
      done
    } | tee -a "$work/findings.txt"
  fi
  grep -E 'DONE|^stat::number_of_executed_units' "$work/$target.log" | tail -n 2
done
exit "$status"
