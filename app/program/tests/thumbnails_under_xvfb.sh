#!/usr/bin/env bash
# The preview's thumbnails in the real Folioport under a virtual X server, driven with real X
# input: a twelve-page PDF whose pages are each one solid colour; Ctrl+T shows the thumbnails
# in the skin's frames with the current page's frame selected; a click selects another page
# and Enter shows it; Right moves the selection to the next page; the wheel scrolls the grid.
# Each step is read back from a screenshot by the pages' colours. Exit 77 (skipped) without
# xvfb-run or xdotool.
# Usage: thumbnails_under_xvfb.sh FOLIOPORT SCREEN_GRAB PIXEL_PROBE WORKDIR
set -u
PROGRAM="$1"
GRAB="$2"
PROBE="$3"
WORK="$4"
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run not found: skipped"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool not found: skipped"; exit 77; }
rm -rf "$WORK"
mkdir -p "$WORK/home" "$WORK/registry" "$WORK/data"
mkdir -p -m 700 "$WORK/run"

python3 "$(dirname "$0")/write_pdf.py" "$WORK/pages.pdf" 1,0,0 0,.6,0 0,0,1 1,0,1 0,.8,.8 \
  1,.55,0 .5,0,.5 .6,.4,.2 0,.3,.3 .9,.9,0 .3,.3,.9 .8,.2,.4

cat > "$WORK/session.sh" <<SESSION
#!/usr/bin/env bash
set -u
export HOME="$WORK/home" FOLIOPORT_REGISTRY="$WORK/registry" XDG_DATA_HOME="$WORK/data"
export XDG_RUNTIME_DIR="$WORK/run"
QT_QPA_PLATFORM=xcb "$PROGRAM" "$WORK/pages.pdf" > "$WORK/program.log" 2>&1 &
pid=\$!
finish() { kill -TERM \$pid 2>/dev/null; sleep 1; kill -KILL \$pid 2>/dev/null; exit "\$1"; }
shot() { QT_QPA_PLATFORM=xcb "$GRAB" "$WORK/\$1.png" 0 >/dev/null; }
# probe SHOT R G B [L T R B]: "count cx cy left top right bottom" of that colour.
probe() { local s=\$1; shift; "$PROBE" "$WORK/\$s.png" "\$1" "\$2" "\$3" 12 \${4:-0} \${5:-0} \${6:-9999} \${7:-9999}; }
count() { probe "\$@" | cut -d' ' -f1; }
fail() { echo "\$1"; finish 1; }
# From the page view back to the thumbnails, as a user does: click the page, Ctrl+T.
thumbnails() { xdotool mousemove \$cx \$cy click 1; sleep 0.5; xdotool key ctrl+t; sleep 1; }

win=""
for i in \$(seq 1 120); do
  kill -0 \$pid 2>/dev/null || { echo "the program ended early"; exit 1; }
  win=\$(xdotool search --onlyvisible --name Paperwick 2>/dev/null | tail -1)
  [ -n "\$win" ] && break
  sleep 0.5
done
[ -n "\$win" ] || fail "no main window"
# The first page fills the page view once the document is shown.
for i in \$(seq 1 60); do
  shot page0
  [ "\$(count page0 255 0 0)" -gt 20000 ] && break
  sleep 0.5
done
read n cx cy L T R B <<< "\$(probe page0 255 0 0)"
[ "\$n" -gt 20000 ] || fail "the first page never showed"
echo "page view \$L,\$T-\$R,\$B"
AREA="\$L \$T \$R \$B"

# Ctrl+T on the page view: the thumbnails of the first pages, each in the skin's frame, the
# first page's frame selected (the skin's accent colour).
xdotool mousemove \$cx \$cy click 1
sleep 0.5
for i in \$(seq 1 10); do
  xdotool key ctrl+t
  sleep 1
  shot thumbs
  [ "\$(count thumbs 0 153 0 \$AREA)" -gt 1000 ] && break
done
[ "\$(count thumbs 0 153 0 \$AREA)" -gt 1000 ] || fail "Ctrl+T did not show the thumbnails"
for c in "255 0 0" "0 153 0" "0 0 255"; do
  [ "\$(count thumbs \$c \$AREA)" -gt 10000 ] || fail "no thumbnail of colour \$c"
done
[ "\$(count thumbs 197 203 211 \$AREA)" -gt 1000 ] || fail "no skinned picture frames"
read n sx sy sl st sr sb <<< "\$(probe thumbs 47 111 235 \$AREA)"
read n0 rx ry rl rt rr rb <<< "\$(probe thumbs 255 0 0 \$AREA)"
[ "\$n" -gt 100 ] || fail "no selected frame"
[ \$sl -le \$rl ] && [ \$sr -ge \$rr ] && [ \$st -le \$rt ] || fail "the selected frame is not around the first page"

# A click on the sixth page's thumbnail selects it; Enter shows that page.
read n ox oy rest <<< "\$(probe thumbs 255 140 0 \$AREA)"
[ "\$n" -gt 10000 ] || fail "no thumbnail of the sixth page"
xdotool mousemove \$ox \$oy click 1
sleep 1
shot clicked
read n sx sy sl st sr sb <<< "\$(probe clicked 47 111 235 \$AREA)"
[ \$sl -le \$ox ] && [ \$sr -ge \$ox ] && [ \$st -le \$oy ] && [ \$sb -ge \$oy ] || fail "the click did not select the sixth page"
xdotool key Return
sleep 1.5
shot opened
[ "\$(count opened 255 140 0 \$AREA)" -gt 100000 ] || fail "Enter did not show the sixth page"

# Back to the thumbnails; Right moves to the seventh page, which Enter shows.
thumbnails
xdotool key Right
sleep 0.5
xdotool key Return
sleep 1.5
shot right
[ "\$(count right 128 0 128 \$AREA)" -gt 100000 ] || fail "Right did not move to the seventh page"

# The wheel over the thumbnails scrolls the grid down: the first page leaves the view.
thumbnails
xdotool key Home
sleep 1
shot top
before=\$(count top 255 0 0 \$AREA)
[ "\$before" -gt 10000 ] || fail "Home did not bring the first page back"
xdotool mousemove \$cx \$cy
for i in 1 2 3; do xdotool click 5; sleep 0.3; done
sleep 1
shot wheel
after=\$(count wheel 255 0 0 \$AREA)
last=\$(count wheel 204 51 102 \$AREA)
echo "first page pixels \$before -> \$after, last page \$last"
[ "\$after" -lt "\$before" ] || fail "the wheel did not scroll"
[ "\$last" -gt 10000 ] || fail "the last page did not come into view"
finish 0
SESSION
chmod +x "$WORK/session.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$WORK/session.sh"
rc=$?
echo "--- program log"; cat "$WORK/program.log" 2>/dev/null
exit $rc
