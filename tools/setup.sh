#!/usr/bin/env bash
# Installs what building, running and testing Zelvo-Reader need, and nothing that is
# already there. Safe to run again and again. `tools/setup.sh program` installs only what
# building and running the program needs.
set -euo pipefail

# What building and running the program needs: `tools/setup.sh program` stops here.
debian_program=(
  build-essential cmake ninja-build pkg-config ca-certificates ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libssl-dev libxml2-dev libzip-dev libpoppler-cpp-dev libqpdf-dev nlohmann-json3-dev libicu-dev
  libhunspell-dev hunspell-en-us
  fonts-dejavu-core
)
# What the tests, the fuzz targets, the benchmarks and the packaging checks add.
debian_tests=(
  git libgtest-dev libcpp-httplib-dev zlib1g-dev
  clang clang-format clang-tidy libclang-rt-dev
  xvfb xauth x11-utils xdotool imagemagick openbox wmctrl
  python3 poppler-utils qpdf desktop-file-utils appstream dpkg-dev file locales
)

brew_program=(cmake ccache ninja pkg-config qt curl openssl@3 libxml2 libzip poppler qpdf nlohmann-json icu4c hunspell)
brew_tests=(googletest cpp-httplib python@3 clang-format qpdf)

debian_packages=("${debian_program[@]}")
brew_packages=("${brew_program[@]}")
if [ "${1:-all}" != program ]; then
  debian_packages+=("${debian_tests[@]}")
  brew_packages+=("${brew_tests[@]}")
fi

sudo_cmd() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

case "$(uname -s)" in
  Darwin)
    command -v brew >/dev/null || { echo "Homebrew is needed: https://brew.sh" >&2; exit 1; }
    missing=()
    for p in "${brew_packages[@]}"; do
      brew list --formula "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then brew install "${missing[@]}"; fi
    ;;
  Linux)
    command -v apt-get >/dev/null || { echo "Only Debian and Ubuntu (apt) are supported." >&2; exit 1; }
    missing=()
    for p in "${debian_packages[@]}"; do
      dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
      echo "Installing: ${missing[*]}"
      export DEBIAN_FRONTEND=noninteractive
      sudo_cmd apt-get update -qq
      sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
    fi
    ;;
  *)
    echo "Unsupported system: $(uname -s)" >&2
    exit 1
    ;;
esac
