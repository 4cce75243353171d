#!/usr/bin/env bash
# Installs what is missing, builds VeloraPreview and starts it in a 1024 x 768 window
# in data/, where VeloraPreview.ini (the demo script) is the default script.
# Extra arguments are passed on, e.g. fullscreen=1600x1200:32@60 log=session.log
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc 2>/dev/null || echo 2)" --target VeloraPreview velora-stream
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display (DISPLAY is not set): start this from a desktop session" >&2
  exit 1
fi
cd data
exec ../build/VeloraPreview window=1024x768 "$@"
