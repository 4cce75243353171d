#!/usr/bin/env bash
# Installs the third-party senders the bridge's end-to-end tests drive: the npm
# packages "sacn" (E1.31) and "artnet" (Art-Net), pinned in
# tests/e2e/peers/package-lock.json, into tests/e2e/peers/node_modules.
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e/peers"
if ! command -v npm >/dev/null 2>&1; then
  echo "install_test_peers: npm is missing (install_deps.sh installs it)" >&2
  exit 1
fi
if [ -f node_modules/sacn/package.json ] && [ -f node_modules/artnet/package.json ] &&
   cmp -s package-lock.json node_modules/.package-lock.json 2>/dev/null; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
