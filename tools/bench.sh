#!/usr/bin/env bash
# Builds the release preset and runs every benchmark; each prints "name: value" lines.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
for b in build/default/bench/*_bench; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
