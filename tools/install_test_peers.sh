#!/usr/bin/env bash
# Installs the third-party senders the bridge's end-to-end tests drive: the npm
# package "sacn" (pinned in tests/e2e/peers/package-lock.json) into
# tests/e2e/peers/node_modules. The Debian package ola comes with install_deps.sh.
set -euo pipefail
cd "$(dirname "$0")/../tests/e2e/peers"
if ! command -v npm >/dev/null 2>&1; then
  echo "install_test_peers: npm is missing (install_deps.sh installs it)" >&2
  exit 1
fi
if [ -f node_modules/sacn/package.json ] && cmp -s package-lock.json node_modules/.package-lock.json 2>/dev/null; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
