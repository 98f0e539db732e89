#!/usr/bin/env bash
# Measures launch to first paint of build/varaza under a private X server and session bus,
# with per-user folders of its own. Extra arguments go to the measuring tool (--runs N).
# Environment variables set by the caller (WEBKIT_DISABLE_DMABUF_RENDERER=1, say) reach
# the application unchanged.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$scratch/display" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 200); do
  [[ -s "$scratch/display" ]] && break
  sleep 0.05
done
export DISPLAY=":$(head -n1 "$scratch/display")"
export XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache" XDG_CONFIG_HOME="$scratch/config"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
dbus-run-session -- build/bench/launch_to_first_paint "$@" "$PWD/build/varaza" 2>&1 |
  grep -v -e '^dbus-daemon' -e 'SpiRegistry'
