#!/usr/bin/env bash
# Runs every end-to-end test against $VELORA_BIN (default build/VeloraPreview).
# Each test module starts its own Xvfb on a free display and stops it again, so
# several modules run at once (VELORA_E2E_JOBS, default half the cores, at most 4).
# Set VELORA_SANITIZED=1 for a sanitizer build: waits are stretched and leaks
# of the GL and X libraries are suppressed. Exit status is non-zero on failure.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export VELORA_BIN="${VELORA_BIN:-$root/build/VeloraPreview}"
if [ ! -x "$VELORA_BIN" ]; then
  echo "no program at $VELORA_BIN (build it first, or set VELORA_BIN)" >&2
  exit 1
fi
if [ -n "${VELORA_SANITIZED:-}" ] && [ "${VELORA_SANITIZED}" != 0 ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/lsan.supp}"
fi
cd "$here"
exec python3 "$here/run_modules.py" "$@"
