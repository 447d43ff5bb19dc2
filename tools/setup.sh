#!/usr/bin/env bash
# Installs what building, running and testing Zelvo-Reader need, and nothing that is
# already there. Safe to run again and again.
set -euo pipefail

debian_packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libcurl4-openssl-dev libssl-dev libxml2-dev libpoppler-cpp-dev nlohmann-json3-dev
  libgtest-dev googletest libbenchmark-dev libcpp-httplib-dev
  clang clang-format libclang-rt-dev
  xvfb xauth x11-utils x11-apps xdotool imagemagick openbox wmctrl
  fonts-dejavu-core locales python3 poppler-utils qpdf zlib1g-dev
  desktop-file-utils appstream dpkg-dev file
)

brew_packages=(
  cmake ninja pkg-config qt curl openssl@3 libxml2 poppler nlohmann-json
  googletest google-benchmark cpp-httplib python@3 clang-format qpdf
)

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
