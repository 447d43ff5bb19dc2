#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Needs a desktop session.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default
program=build/default/app/zelvo-reader
if [ "$(uname -s)" = Darwin ]; then
  program=build/default/app/Zelvo-Reader.app/Contents/MacOS/Zelvo-Reader # the application bundle
fi
if [ ! -x "$program" ]; then
  echo "Built the libraries; the program's window does not exist yet, so there is nothing to start." >&2
  exit 1
fi
exec "$program"
