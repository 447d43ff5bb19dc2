#!/usr/bin/env bash
# Regenerates docs/screenshot.png: the real main window with a text playing, taken on a
# private Xvfb server (no desktop session needed), at the size of a first start on a screen tall
# enough for all of it. Builds in build/docs from the default preset.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/setup.sh
cmake --preset default -B build/docs >/dev/null
cmake --build build/docs --target take_screenshot
xvfb-run --auto-servernum --server-args="-screen 0 1600x1200x24 -nolisten tcp" \
  env QT_QPA_PLATFORM=xcb build/docs/tools/take_screenshot docs/screenshot.png
echo "Wrote docs/screenshot.png"
