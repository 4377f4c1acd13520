#!/usr/bin/env bash
# Fresh machine to running program: install, build, register the modules, start Folioport.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
bash "$ROOT/scripts/setup.sh"
bash "$ROOT/scripts/build.sh" "$ROOT/build" -DFOLIOPORT_TESTS=OFF -DFOLIOPORT_BENCH=OFF
bash "$ROOT/scripts/register.sh" "$ROOT/build"
APP="$ROOT/build/app/Folioport"
if [ -x "$APP" ]; then
  exec "$APP" "$@"
else
  echo "Built and registered; the Folioport program itself is not part of this build yet."
fi
