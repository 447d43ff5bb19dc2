#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once in the
# normal test build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
for preset in testing asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
status=0
ctest --preset testing || status=$?
ctest --preset asan || status=$?
exit "$status"
