#!/usr/bin/env bash
# Fresh machine to running program: install, build, register the modules, start Folioport.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DFOLIOPORT_TESTS=OFF -DFOLIOPORT_BENCH=OFF
bash "$ROOT/scripts/register.sh" "$ROOT/build"
APP="$ROOT/build/bin/Folioport"
if [ ! -x "$APP" ]; then
  echo "The build did not produce $APP." >&2
  exit 1
fi
# The program needs a display; without one it runs under a virtual X server when available.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  echo "No display: starting Folioport under xvfb-run." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$APP" "$@"
fi
exec "$APP" "$@"
