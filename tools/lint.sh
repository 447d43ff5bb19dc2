#!/usr/bin/env bash
# Checks the program's own code: clang-format's layout (.clang-format) and clang-tidy's
# findings (.clang-tidy), both failing on the first difference. Needs a configured build
# folder for the compile commands (default: build/testing).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/testing}

mapfile -t sources < <(git ls-files 'app/*.cpp' 'app/*.h' 'core/*.cpp' 'core/*.h' \
  'persistence/*.cpp' 'persistence/*.h' 'sources/*.cpp' 'sources/*.h' 'ui/*.cpp' 'ui/*.h')
status=0
echo "== clang-format (${#sources[@]} files)"
clang-format --dry-run --Werror "${sources[@]}" || status=1

mapfile -t units < <(printf '%s\n' "${sources[@]}" | grep '\.cpp$')
echo "== clang-tidy (${#units[@]} files)"
# Two at a time; each file's findings come out whole.
printf '%s\n' "${units[@]}" |
  xargs -P 2 -I{} sh -c 'out=$(clang-tidy --quiet -p "$0" "$1" 2>&1) || { printf "%s\n" "$out"; exit 1; }' "$build" {} ||
  status=1
[ "$status" -eq 0 ] && echo "lint: clean"
exit "$status"
