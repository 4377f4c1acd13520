#!/usr/bin/env bash
# Registers every COM server module of a build into the registry store
# ($FOLIOPORT_REGISTRY, default ~/.config/folioport/registry), as an installer would.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:-$ROOT/build}"
REGSVR="$BUILD/bin/regsvr"
shopt -s nullglob
modules=("$BUILD"/modules/*.so)
if [ -x "$REGSVR" ] && ((${#modules[@]})); then
  "$REGSVR" "${modules[@]}"
fi
