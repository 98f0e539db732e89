#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
# Photos the face detector's reference results were measured on (tests skip any it cannot get).
bash tests/face/fetch-reference-photos.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"
