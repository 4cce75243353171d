#!/usr/bin/env bash
# Installs what is missing, builds VeloraPreview and runs every test: the unit tests
# and the end-to-end tests in a normal build and again under AddressSanitizer with
# UndefinedBehaviorSanitizer, then each fuzz target briefly on a fresh seed corpus.
# FUZZ_SECONDS sets how long each fuzz target runs (default 30).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)
fuzz_seconds=${FUZZ_SECONDS:-30}

bash tools/install_deps.sh
bash tools/install_test_peers.sh

step() { printf '\n==== %s\n' "$*"; }

step "release build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

step "unit tests (release)"
ctest --test-dir build --output-on-failure -j"$jobs"

step "end-to-end tests (release)"
VELORA_BIN="$root/build/VeloraPreview" bash tests/e2e/run.sh

step "sanitizer build (address, undefined)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELORA_SANITIZE=ON -DVELORA_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"

export ASAN_OPTIONS="detect_leaks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/e2e/lsan.supp"

step "unit tests (sanitizers)"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "end-to-end tests (sanitizers)"
VELORA_BIN="$root/build-asan/VeloraPreview" VELORA_SANITIZED=1 bash tests/e2e/run.sh

step "fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELORA_FUZZ=ON -DVELORA_APP=OFF -DVELORA_TESTS=OFF -DVELORA_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
rm -rf build-fuzz/corpus
python3 tools/make_fuzz_seeds_commands.py build-fuzz/corpus
python3 tools/make_fuzz_seeds_stream.py build-fuzz/corpus
bash tools/make_fuzz_seeds_images.sh build-fuzz/corpus
python3 tools/make_fuzz_seeds_movies.py build-fuzz/corpus
bash tools/make_fuzz_seeds_resample.sh build-fuzz/corpus
python3 tools/make_fuzz_seeds_bridge.py build-fuzz/corpus
python3 tools/make_fuzz_seeds_timestamps.py build-fuzz/corpus
unset LSAN_OPTIONS
export ASAN_OPTIONS="detect_leaks=1"
for target in build-fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  mkdir -p "build-fuzz/corpus/$name"
  step "fuzz $name for ${fuzz_seconds}s"
  (cd build-fuzz && "./$(basename "$target")" -max_total_time="$fuzz_seconds" -max_len=8192 \
     -close_fd_mask=3 "corpus/$name")
done

step "all tests passed"
