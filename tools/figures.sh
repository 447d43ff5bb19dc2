#!/usr/bin/env bash
# Prints figures about the code and the everyday test loop as `name: value` lines; asserts
# nothing. The quick loop is timed on the tree as it is built: run it once before for a figure
# of a built tree.
set -euo pipefail
cd "$(dirname "$0")/.."
python3 tools/code_figures.py
log="$(mktemp)"
start=$(date +%s.%N)
if ./tools/test.sh --quick >"$log" 2>&1; then result=passed; else result=failed; fi
end=$(date +%s.%N)
echo "test_quick_seconds: $(python3 -c "print(round($end - $start, 1))")"
echo "test_quick_result: $result"
rm -f "$log"
