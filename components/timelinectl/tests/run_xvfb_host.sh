#!/bin/sh
# Runs the timeline host under a virtual X server large enough for its window; exit 77
# (skipped) without xvfb-run.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x800x24" env QT_QPA_PLATFORM=xcb "$1" "$2"
