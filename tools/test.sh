#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: once in the
# normal test build and once under AddressSanitizer and UndefinedBehaviorSanitizer, after a
# check of the code's layout and clang-tidy's findings and a short run of every fuzz target.
#
# `./tools/test.sh --quick` is the everyday loop: the test build alone and the `unit` and
# `gui` labels, without sanitizers, lint or fuzzing.
set -euo pipefail
cd "$(dirname "$0")/.."

quick=0
if [ "${1:-}" = --quick ]; then quick=1; fi

./tools/setup.sh
export ZELVO_SETUP_DONE=1 # the fuzz run below need not look again

if [ "$quick" = 1 ]; then
  cmake --preset testing >/dev/null
  cmake --build --preset testing
  exec ctest --preset testing -L '^(unit|gui)$'
fi

for preset in testing asan; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
done
status=0
summary=()
# Runs one step, keeps going when it fails, and notes how it ended for the summary.
step() {
  local name=$1 rc=0
  shift
  "$@" || rc=$?
  summary+=("$name: $([ "$rc" = 0 ] && echo passed || echo "FAILED (exit $rc)")")
  [ "$rc" = 0 ] || status=$rc
}
# The program's own code keeps its layout and stays clear of clang-tidy's findings.
step lint ./tools/lint.sh build/testing
# Every reader of outside input is fuzzed briefly on each run; a finding fails the run.
step fuzz ./tools/fuzz.sh 30
step "tests (test build)" ctest --preset testing
step "tests (sanitizer build)" ctest --preset asan
# Last, so that the end of a long log says what failed.
echo "== summary"
printf '%s\n' "${summary[@]}"
[ ! -s build/fuzz/runs/findings.txt ] || cat build/fuzz/runs/findings.txt
exit "$status"
