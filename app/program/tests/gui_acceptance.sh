#!/usr/bin/env bash
# The real Folioport under a virtual X server and a window manager, driven only by real X
# input (xdotool, and an XDND drop of our own): see gui_acceptance.py. Screenshots are kept in
# WORKDIR/shots. Exit 77 (skipped) where Xvfb, openbox or xdotool is missing.
# Usage: gui_acceptance.sh FOLIOPORT GUI_HELPER XDND_DROP WORKDIR
set -u
for tool in Xvfb openbox xdotool python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
done
exec python3 "$(dirname "$0")/gui_acceptance.py" "$@"
