#!/usr/bin/env bash
# Builds the release benchmark preset and runs every benchmark; each prints "name: value" lines.
set -euo pipefail
cd "$(dirname "$0")/.."

[ -n "${ZELVO_SETUP_DONE:-}" ] || ./tools/setup.sh
cmake --preset bench >/dev/null
cmake --build --preset bench
for b in build/bench/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
