#!/usr/bin/env bash
# Installs what is missing, builds the program alone and starts it. Needs a desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh program
cmake --preset default >/dev/null
cmake --build --preset default
program=build/default/app/zelvo-reader
if [ "$(uname -s)" = Darwin ]; then
  program=build/default/app/Zelvo-Reader.app/Contents/MacOS/Zelvo-Reader # the application bundle
fi
exec "$program" "$@"
