#!/usr/bin/env bash
# Installs the Debian packages VeloraPreview needs to build, run and test, when they
# are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  freeglut3-dev libglu1-mesa-dev libgl1-mesa-dri
  libx11-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils netpbm imagemagick mesa-utils xfonts-base
  python3
  nodejs
  libosmesa6-dev libpng-dev ffmpeg
  tshark
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ] && command -v npm >/dev/null 2>&1; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q "${missing[@]}"

# Debian's nodejs comes without npm; some builds of nodejs bring it along.
if ! command -v npm >/dev/null 2>&1; then
  $sudo apt-get install -y -q npm
fi
