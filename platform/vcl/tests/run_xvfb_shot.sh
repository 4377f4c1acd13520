#!/bin/sh
# Runs the window test under a virtual X server; exit 77 (skipped) without xvfb-run.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 800x600x24" env QT_QPA_PLATFORM=xcb "$1" "$2"
