#!/usr/bin/env bash
# Runs one real-window test file under its own X server and session bus; a file of many
# windows sets VARAZA_WINDOW_TEST_TIMEOUT_MS.
set -euo pipefail
exec bash "$(dirname "$0")/../../../scripts/with-private-display.sh" \
  node --test --test-timeout="${VARAZA_WINDOW_TEST_TIMEOUT_MS:-170000}" "$1"
