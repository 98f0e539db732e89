#!/usr/bin/env bash
# Measures launch to first paint of build/varaza under a private X server and session bus,
# with per-user folders of its own, run by run beside the same shell showing only a heading
# (build/bench/varaza-bench-blank-window). Extra arguments go to the measuring tool (--runs N).
# Environment variables set by the caller (WEBKIT_DISABLE_DMABUF_RENDERER=1, say) reach
# the application unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
bash scripts/with-private-display.sh build/bench/launch_to_first_paint "$@" \
  "$PWD/build/bench/varaza-bench-blank-window" "$PWD/build/varaza" 2>&1 |
  grep -v -e '^dbus-daemon' -e 'SpiRegistry'
