#!/usr/bin/env bash
# Runs one real-window test file under its own X server and session bus.
set -euo pipefail
exec bash "$(dirname "$0")/../../../scripts/with-private-display.sh" \
  node --test --test-timeout=170000 "$1"
