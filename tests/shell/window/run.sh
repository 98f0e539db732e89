#!/usr/bin/env bash
# Runs one real-window test file under its own X server and session bus; CTest sets
# VARAZA_WINDOW_TEST_TIMEOUT_MS for each file.
set -euo pipefail
exec bash "$(dirname "$0")/../../../scripts/with-private-display.sh" \
  node --test --test-timeout="${VARAZA_WINDOW_TEST_TIMEOUT_MS:-1740000}" "$1"
