#!/usr/bin/env bash
# Starts the real Folioport under a virtual X server with a PDF argument and its own registry
# store: it must stay up, show its main window (a screenshot is kept), and end cleanly with
# exit code 0 when asked to close. Exit 77 (skipped) without xvfb-run.
# Usage: program_under_xvfb.sh FOLIOPORT SCREEN_GRAB WORKDIR
set -u
PROGRAM="$1"
GRAB="$2"
WORK="$3"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
rm -rf "$WORK"
mkdir -p "$WORK/home" "$WORK/registry" "$WORK/data"
export HOME="$WORK/home" FOLIOPORT_REGISTRY="$WORK/registry" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

# A one-page PDF written by hand (offsets computed).
python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import samplepdf; samplepdf.make_pdf(sys.argv[2], ["Hello Folioport"])' \
  "$(dirname "$0")" "$WORK/sample.pdf"

cat > "$WORK/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
QT_QPA_PLATFORM=xcb "$PROGRAM" "$WORK/sample.pdf" > "$WORK/program.log" 2>&1 &
pid=\$!
# Wait for the main window (its title) to appear, at most 60 s.
shown=0
for i in \$(seq 1 120); do
  if ! kill -0 \$pid 2>/dev/null; then echo "the program ended early"; exit 1; fi
  if xwininfo -root -tree 2>/dev/null | grep -q "Paperwick"; then shown=1; break; fi
  sleep 0.5
done
[ \$shown = 1 ] || { echo "no main window"; kill \$pid; exit 1; }
sleep 5
kill -0 \$pid 2>/dev/null || { echo "the program ended after showing its window"; exit 1; }
# A loaded machine may take a while to draw the mapped window: grab until it shows, 30 s at most.
grabbed=0
for i in \$(seq 1 30); do
  if QT_QPA_PLATFORM=xcb "$GRAB" "$WORK/screenshot.png" 20; then grabbed=1; break; fi
  kill -0 \$pid 2>/dev/null || { echo "the program ended while its window was awaited"; exit 1; }
  sleep 1
done
[ \$grabbed = 1 ] || { echo "the screen shows no window"; kill \$pid; exit 1; }
# A second start with the same registry store hands its file to the first and ends.
timeout 30 env QT_QPA_PLATFORM=xcb "$PROGRAM" "$WORK/sample.pdf" > "$WORK/second.log" 2>&1
second=\$?
[ \$second = 0 ] || { echo "the second start answered \$second"; kill \$pid; exit 1; }
[ ! -s "$WORK/second.log" ] || { echo "the second start said:"; cat "$WORK/second.log"; kill \$pid; exit 1; }
kill -0 \$pid 2>/dev/null || { echo "the first program ended"; exit 1; }
# Ask it to close as a session end does, and wait for its own shut-down.
kill -TERM \$pid
for i in \$(seq 1 60); do kill -0 \$pid 2>/dev/null || break; sleep 0.5; done
if kill -0 \$pid 2>/dev/null; then echo "the program did not close"; kill -KILL \$pid; exit 1; fi
wait \$pid
rc=\$?
echo "program exit code \$rc"
exit \$rc
SESSION
chmod +x "$WORK/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/session.sh"
rc=$?
echo "--- program log"; cat "$WORK/program.log" 2>/dev/null
[ $rc = 0 ] || exit 1
# The working copy of the FictionBook library was put back at exit.
if [ -e "$WORK/data/Dravemont/Temp/fb2porter.so" ]; then echo "working copy left behind"; exit 1; fi
echo "screenshot: $WORK/screenshot.png"
