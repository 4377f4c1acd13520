#!/bin/sh
# Runs the snapping test in a virtual X server with a window manager; exit 77 (skipped)
# where xvfb-run, openbox or xdotool is missing.
for tool in xvfb-run openbox xdotool; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found: skipped"; exit 77; }
done
exec xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'openbox & sleep 0.5; QT_QPA_PLATFORM=xcb "$0"' "$1"
