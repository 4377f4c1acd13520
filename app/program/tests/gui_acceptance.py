"""Acceptance test: the real Folioport under Xvfb and openbox, driven only by real X input.

Every step acts through xdotool (or, for the drop, a real drop through the X drag-and-drop
protocol, as a file manager sends it) and then proves the window still answers: a click on
the "File" menu must open it (seen both in the program's control map and as changed pixels
on the screen) and Escape must close it again. The program's targets are found in the
control map it writes to $FOLIOPORT_CONTROL_MAP. The test fails on a crash, on a step that
does not finish within its limit, or on warnings of the toolkit on the program's stderr.

Usage: gui_acceptance.py FOLIOPORT GUI_HELPER XDND_DROP WORKDIR
Add a step: write a function taking the session and append it to STEPS.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import samplepdf  # noqa: E402

PROGRAM, HELPER, XDND, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
STEP_LIMIT = 25.0  # seconds an ordinary step may take on a loaded machine
RUN_LIMIT = 90.0  # a conversion run
# Lines of the program's stderr that are no fault.
STDERR_ALLOWED = [re.compile(p) for p in (r"^\s*$",)]
# What the toolkit's complaints look like.
QT_NOISE = re.compile(r"^(Q[A-Z]\w*[:(]|qt\.|This plugin|This application failed|Warning:)|"
                      r"QObject|QWidget|QPainter|QPixmap|QFont|QLayout|QXcb")


class Failure(Exception):
    pass


class Session:
    def __init__(self):
        shutil.rmtree(WORK, ignore_errors=True)
        self.shots = os.path.join(WORK, "shots")
        self.docs = os.path.join(WORK, "docs")
        self.out = os.path.join(WORK, "out")
        for d in ("home", "registry", "data", "run", "shots", "docs", "out"):
            os.makedirs(os.path.join(WORK, d), mode=0o700)
        self.map_file = os.path.join(WORK, "map.txt")
        # The desktop's opener is a stub that notes what it was given: the test never starts
        # a browser or mail program, and reads which address the program handed on.
        self.opened_file = os.path.join(WORK, "opened.txt")
        stub_dir = os.path.join(WORK, "bin")
        os.makedirs(stub_dir, mode=0o700)
        with open(os.path.join(stub_dir, "xdg-open"), "w") as f:
            f.write('#!/bin/sh\nprintf \'%%s\\n\' "$*" >> "%s"\n' % self.opened_file)
        os.chmod(os.path.join(stub_dir, "xdg-open"), 0o755)
        self.env = dict(os.environ, HOME=os.path.join(WORK, "home"),
                        FOLIOPORT_REGISTRY=os.path.join(WORK, "registry"),
                        XDG_DATA_HOME=os.path.join(WORK, "data"),
                        XDG_RUNTIME_DIR=os.path.join(WORK, "run"),
                        FOLIOPORT_CONTROL_MAP=self.map_file, QT_QPA_PLATFORM="xcb",
                        LC_ALL="C.UTF-8", PATH=stub_dir + os.pathsep + os.environ["PATH"])
        self.stderr_paths = []
        self.procs = []
        self.shot_no = 0
        self.last_shot = None

    # ---- processes

    def start(self):
        # A display number of our own, far from the ones xvfb-run -a and other tests take
        # from 0 upwards at the same time.
        for n in [200 + (os.getpid() + i) % 300 for i in range(20)]:
            if os.path.exists("/tmp/.X%d-lock" % n):
                continue
            xvfb = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1280x1024x24",
                                     "-nolisten", "tcp"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            self.env["DISPLAY"] = ":%d" % n
            end = time.monotonic() + 15
            while xvfb.poll() is None and time.monotonic() < end:
                if self.run(["xdpyinfo"], check=False) is not None:
                    break
                time.sleep(0.1)
            if xvfb.poll() is None and self.run(["xdpyinfo"], check=False) is not None:
                self.procs.append(xvfb)
                break
            xvfb.kill()
            xvfb.wait()
        else:
            raise Failure("Xvfb did not start")
        self.procs.append(subprocess.Popen(["openbox"], env=self.env,
                                           stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))
        self.wait(self.wm_ready, "the window manager", 20)
        self.launch()

    def launch(self):
        """Starts the program (again, once the one before has ended)."""
        run = len(self.stderr_paths)
        # A map the run before left must not pass for this run's window.
        if os.path.exists(self.map_file):
            os.remove(self.map_file)
        self.stderr_paths.append(os.path.join(WORK, "program%s.stderr" % (run or "")))
        self.program = subprocess.Popen(
            [PROGRAM], env=self.env, cwd=WORK,
            stdout=open(os.path.join(WORK, "program%s.stdout" % (run or "")), "w"),
            stderr=open(self.stderr_paths[-1], "w"))
        self.wait(lambda: self.control("btnConvert"), "the main window", 60)

    def wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False) or ""
        return "window id" in out

    def stop(self):
        for p in [getattr(self, "program", None)] + self.procs[::-1]:
            if p and p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()

    def run(self, args, check=True):
        t0 = time.monotonic()
        try:
            return subprocess.run(args, env=self.env, capture_output=True, text=True,
                                  timeout=20, check=check).stdout
        except subprocess.CalledProcessError:
            return None
        finally:
            if time.monotonic() - t0 > 1 and os.environ.get("GUI_TRACE"):
                print("  slow: %s %.1f s" % (" ".join(args), time.monotonic() - t0))

    def alive(self):
        if self.program.poll() is not None:
            raise Failure("the program ended (exit code %s)" % self.program.returncode)

    # ---- what is on the screen

    def read_map(self):
        try:
            with open(self.map_file, encoding="utf-8") as f:
                return [line.rstrip("\n").split("\t") for line in f]
        except OSError:
            return []

    def control(self, name):
        for row in self.read_map():
            if row[0] == "control" and row[2] == name:
                x, y, w, h = map(int, row[3:7])
                return {"x": x, "y": y, "w": w, "h": h, "enabled": row[7] == "1",
                        "caption": row[8] if len(row) > 8 else ""}
        return None

    def windows(self):
        return [r for r in self.read_map() if r[0] == "window"]

    def menu_items(self, kind="menu"):
        return {r[1]: tuple(map(int, r[2:6])) for r in self.read_map() if r[0] == kind}

    def shot(self, label):
        self.shot_no += 1
        path = os.path.join(self.shots, "%02d-%s.png" % (self.shot_no, label))
        if self.run([HELPER, "shot", path], check=False) is None:
            raise Failure("cannot take a screenshot")
        self.last_shot = path
        return path

    def settled_shot(self, label, limit=5):
        """A screenshot once two in a row agree: a page still being drawn after the last key
        would otherwise count as the next key's answer, or hide it."""
        previous = self.shot(label)
        end = time.monotonic() + limit
        while time.monotonic() < end:
            time.sleep(0.3)
            current = self.shot(label)
            if not self.differs(previous, current):
                return current
            previous = current
        return previous

    def differs(self, a, b, rect=None):
        args = [HELPER, "diff", a, b] + ([",".join(map(str, rect))] if rect else [])
        out = self.run(args, check=False)
        return out is not None and int(out.strip() or 0) > 0

    def wait(self, condition, what, limit=STEP_LIMIT):
        t0 = time.monotonic()
        end = time.monotonic() + limit
        while True:
            if getattr(self, "program", None):
                self.alive()
            value = condition()
            if value:
                if time.monotonic() - t0 > 2 and os.environ.get("GUI_TRACE"):
                    print("  slow: %s %.1f s" % (what, time.monotonic() - t0))
                return value
            if time.monotonic() > end:
                raise Failure("no answer within %.0f s: %s" % (limit, what))
            time.sleep(0.1)

    # ---- input

    def move_to(self, x, y):
        # --sync waits for a motion that never comes when the pointer is already there.
        at = self.run(["xdotool", "getmouselocation", "--shell"], check=False) or ""
        if "X=%d\nY=%d\n" % (x, y) not in at:
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def click_at(self, x, y, button=1):
        self.move_to(x, y)
        self.run(["xdotool", "click", str(button)])

    def click(self, name, dx=None, dy=None):
        c = self.wait(lambda: self.control(name), "control " + name)
        if not c["enabled"]:
            raise Failure("control %s is disabled" % name)
        self.click_at(c["x"] + (c["w"] // 2 if dx is None else dx),
                      c["y"] + (c["h"] // 2 if dy is None else dy))
        return c

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def type(self, text):
        self.run(["xdotool", "type", "--delay", "20", text])

    def move_away(self):
        self.move_to(1270, 1010)

    # ---- the window answers

    def menu(self, top, item, ends=False):
        """Opens a top-level menu of the menu bar and clicks one of its items; with `ends`,
        the item ends the program, which leaves no menu to see closing."""
        bar = self.wait(lambda: self.menu_items("menubar").get(top), "menu bar " + top)
        self.click_at(bar[0] + bar[2] // 2, bar[1] + bar[3] // 2)
        items = self.wait(lambda: self.menu_items().get(item) and self.menu_items(),
                          "menu %s > %s" % (top, item))
        if any(r[0] == "menu" and r[1] == item and r[6] != "1" for r in self.read_map()):
            raise Failure("menu item %s > %s is disabled" % (top, item))
        x, y, w, h = items[item]
        self.click_at(x + min(w // 2, 40), y + h // 2)
        if not ends:
            self.wait(lambda: not self.menu_items(), "menu closed")

    def answers(self, label):
        """A follow-up input must visibly change the screen: the File menu opens and closes."""
        self.alive()
        self.move_away()
        before = self.shot(label)
        bar = self.wait(lambda: self.menu_items("menubar").get("File"), "menu bar")
        self.click_at(bar[0] + bar[2] // 2, bar[1] + bar[3] // 2)
        self.wait(lambda: self.menu_items(), "the File menu to open after " + label)
        opened = os.path.join(self.shots, "%02d-%s-probe.png" % (self.shot_no, label))
        self.wait(lambda: self.run([HELPER, "shot", opened], check=False) is not None and
                  self.differs(before, opened), "a visible answer after " + label)
        self.key("Escape")
        self.wait(lambda: not self.menu_items(), "the File menu to close after " + label)

    @staticmethod
    def window_key(w):
        return (w[1], w[6])

    def known_windows(self):
        return {self.window_key(w) for w in self.windows()}

    def new_window(self, known, what, limit=STEP_LIMIT):
        def found():
            for w in self.windows():
                if self.window_key(w) not in known:
                    return w
            return None
        return self.wait(found, what, limit)

    def gone(self, w, what):
        self.wait(lambda: self.window_key(w) not in self.known_windows(), what)

    def file_dialog(self, open_it, path, what):
        """Opens a file dialog by `open_it`, types `path` and accepts it."""
        known = self.known_windows()
        open_it()
        w = self.new_window(known, what)
        # Typed text goes to the dialog once it holds the keyboard.
        self.wait(lambda: any(x[7] == "1" for x in self.windows()
                              if self.window_key(x) == self.window_key(w)), what + " active")
        self.key("ctrl+a")
        self.type(path)
        self.key("Return")
        self.gone(w, what + " to close")

    def opened(self):
        """What the desktop's opener was given, one call a line."""
        try:
            with open(self.opened_file, encoding="utf-8") as f:
                return f.read().splitlines()
        except OSError:
            return []

    def ended(self, what):
        """Waits for the program to end by itself; it must end with exit code 0."""
        end = time.monotonic() + STEP_LIMIT
        while self.program.poll() is None:
            if time.monotonic() > end:
                raise Failure("the program did not end on " + what)
            time.sleep(0.1)
        if self.program.returncode != 0:
            raise Failure("the program ended with %d on %s" % (self.program.returncode, what))

    def status_count(self):
        c = self.control("LabelAppStatus")
        m = re.search(r"(\d+)", c["caption"]) if c else None
        return int(m.group(1)) if m else -1


# ---- the steps

def docs(s):
    for name, pages in (("one", 2), ("two", 1), ("three", 1)):
        samplepdf.make_pdf(os.path.join(s.docs, name + ".pdf"),
                           ["%s page %d" % (name, i + 1) for i in range(pages)])


def step_start(s):
    s.shot("start")
    s.answers("start")


def step_add_files_button(s):
    s.file_dialog(lambda: s.click("btnAddFiles"), os.path.join(s.docs, "one.pdf"),
                  "the Add File(s) dialog")
    s.wait(lambda: s.status_count() == 1, "the first tab")
    s.answers("add-files")


def step_plus_button(s):
    s.file_dialog(lambda: s.click("btnAddTab"), os.path.join(s.docs, "two.pdf"),
                  "the open dialog of +")
    s.wait(lambda: s.status_count() == 2, "the second tab")
    s.answers("plus")


def step_drop(s):
    # xdotool cannot act as a drag source; our own sends the drop through the X drag-and-drop
    # protocol to the window under the pointer, as a file manager does.
    target = s.control("FramePreview")
    tx, ty = target["x"] + target["w"] // 2, target["y"] + target["h"] // 2
    s.move_to(tx, ty)
    result = s.run([XDND, str(tx), str(ty), os.path.join(s.docs, "three.pdf")], check=False)
    if result is None or "accepted" not in result:
        raise Failure("the window refused the dropped file: %s" % result)
    s.wait(lambda: s.status_count() == 3, "the dropped file's tab")
    s.answers("drop")


def step_second_start(s):
    # Started again, as a file manager does, the program hands its files to the running one
    # and ends; one document named three ways (relative, with "./", absolute) opens once.
    tabs = s.status_count()
    samplepdf.make_pdf(os.path.join(s.docs, "four.pdf"), ["four page 1"])
    second = subprocess.run(
        [PROGRAM, "docs/four.pdf", "./docs/four.pdf", os.path.join(s.docs, "four.pdf")],
        env=s.env, cwd=WORK, capture_output=True, text=True, timeout=STEP_LIMIT)
    if second.returncode != 0:
        raise Failure("the second start ended with %d: %s" % (second.returncode,
                                                              second.stderr.strip()))
    s.wait(lambda: s.status_count() == tabs + 1, "the handed-over file's tab")
    time.sleep(0.5)
    if s.status_count() != tabs + 1:
        raise Failure("one document opened as %d tabs" % (s.status_count() - tabs))
    s.answers("second-start")


def step_browse(s):
    s.file_dialog(lambda: s.click("btnOutputPath"), s.out, "the folder dialog")
    s.wait(lambda: (s.control("txtOutputPath") or {}).get("caption") == s.out,
           "the chosen output folder")
    s.answers("browse")


def step_format_buttons(s):
    for name, word in (("btnToDOC", "DOC"), ("btnToTXT", "TXT")):
        s.click(name)
        s.wait(lambda: word in s.control("LabelFormat")["caption"], "format " + word)
    s.answers("format-buttons")


def step_additional_title(s):
    # The options' roll panel opens and closes by a double click on its title, as the other
    # roll panels do, not only by its arrow.
    s.click("btnToPDF")
    s.wait(lambda: "PDF" in s.control("LabelFormat")["caption"], "format PDF")
    for opened in (True, False):
        c = s.wait(lambda: s.control("PanelSettings"), "the Additional panel")
        s.move_to(c["x"] + 60, c["y"] + 8)
        s.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        s.wait(lambda: ((s.control("PanelSettings") or {}).get("h", 0) > 100) == opened,
               "the Additional panel to %s on its title" % ("open" if opened else "close"))
    s.answers("additional-title")


def pick_from_list(s, combo, item):
    s.click(combo)
    items = s.wait(lambda: s.menu_items(), "the list of " + combo)
    if item not in items:
        raise Failure("%s has no %s: %s" % (combo, item, sorted(items)))
    x, y, w, h = items[item]
    s.click_at(x + min(w // 2, 40), y + h // 2)
    s.wait(lambda: not s.menu_items(), "the list of %s to close" % combo)


def step_file_type_list(s):
    # The window folds the File Type row away while the target has one file type only.
    time.sleep(0.3)
    if s.control("cmbPresetFormat") is None:
        s.click("btnToTXT")
        s.answers("file-type")
        return
    s.click(combo := "cmbPresetFormat")
    items = s.wait(lambda: s.menu_items(), "the File Type list")
    s.key("Escape")
    s.wait(lambda: not s.menu_items(), "the File Type list to close")
    if len(items) > 1:
        pick_from_list(s, combo, sorted(items, key=lambda k: items[k][1])[-1])
    # The next click goes to its target; no list opens again.
    s.click("btnToTXT")
    time.sleep(0.5)
    if s.menu_items():
        raise Failure("a list opened again after choosing a file type")
    s.answers("file-type")


def step_zoom_then_tab(s):
    s.wait(lambda: (s.control("cmbZoomPreset") or {}).get("enabled"), "the zoom list")
    pick_from_list(s, "cmbZoomPreset", "Fit To Width")
    tabs = s.control("tabFiles")
    s.click_at(tabs["x"] + 40, tabs["y"] + tabs["h"] // 2)
    time.sleep(0.5)
    if s.menu_items():
        raise Failure("the zoom list opened again on a tab click")
    # A typed page number goes to the page box, not to the zoom list.
    s.click("txtPageNumber")
    s.key("ctrl+a")
    s.type("2")
    s.key("Return")
    s.wait(lambda: s.control("txtPageNumber")["caption"] == "2", "the typed page number")
    if s.menu_items():
        raise Failure("typing opened a list")
    s.answers("zoom-tab")


def convert_and_close(s, label, close):
    known = s.known_windows()
    before = set(os.listdir(s.out))
    s.click("btnConvert")
    w = s.new_window(known, "the end-of-run message", RUN_LIMIT)
    s.shot(label + "-message")
    close(w)
    s.gone(w, "the message to close")
    made = set(os.listdir(s.out)) - before
    if not any(n.endswith(".txt") for n in set(os.listdir(s.out))):
        raise Failure("the run wrote no TXT file: %s" % sorted(made))
    s.answers(label)


def step_convert(s):
    convert_and_close(s, "convert", lambda w: s.key("Escape"))


def step_convert_again(s):
    # This time the window manager's close request ends the message.
    convert_and_close(s, "convert-again", lambda w: s.key("alt+F4"))


def dialog_closed_by(s, open_it, what, *close_keys):
    """Opens a dialog by `open_it` and closes it with `close_keys`, as a user would."""
    known = s.known_windows()
    open_it()
    w = s.new_window(known, what)
    s.wait(lambda: any(x[7] == "1" for x in s.windows()
                       if s.window_key(x) == s.window_key(w)), what + " active")
    s.key(*close_keys)
    s.gone(w, what + " to close")


def step_clicks_during_run(s):
    # A run into DOCX; while it runs the user keeps clicking format buttons and tabs. The
    # window must end the run with its message whatever the clicks did, and answer after.
    s.click("btnToDOCX")
    s.wait(lambda: "DOCX" in s.control("LabelFormat")["caption"], "format DOCX")
    known = s.known_windows()
    s.click("btnConvert")
    tabs = s.control("tabFiles")
    for x, y in ((s.control("btnToPDF")["x"] + 5, s.control("btnToPDF")["y"] + 5),
                 (tabs["x"] + 120, tabs["y"] + tabs["h"] // 2),
                 (tabs["x"] + 40, tabs["y"] + tabs["h"] // 2)):
        if any(s.window_key(w) not in known for w in s.windows()):
            break
        s.click_at(x, y)
        s.alive()
    w = s.new_window(known, "the end-of-run message after clicks", RUN_LIMIT)
    s.shot("run-clicks-message")
    # Escape answers every kind of end message without opening the output folder.
    s.key("Escape")
    s.gone(w, "the message to close")
    s.wait(lambda: (s.control("btnConvert") or {}).get("enabled"), "Convert to come back")
    # A cover with a reason, where a document failed, goes with a click on it.
    view = s.control("FramePreview")
    s.click_at(view["x"] + view["w"] // 2, view["y"] + view["h"] // 2)
    s.click("btnToTXT")
    s.answers("clicks-during-run")


def step_menus(s):
    dialog_closed_by(s, lambda: s.menu("File", "Add File(s)..."), "the open dialog (menu)",
                     "Escape")
    for top, item in (("View", "Previous Page"), ("View", "Next Page"), ("View", "Zoom In"),
                      ("View", "Zoom Out")):
        s.menu(top, item)
        s.alive()
    dialog_closed_by(s, lambda: s.menu("Help", "About"), "the About box", "alt+F4")
    s.answers("menus")


def step_shortcuts(s):
    dialog_closed_by(s, lambda: s.key("ctrl+o"), "the open dialog (Ctrl+O)", "Escape")
    # The page view takes the focus for the page keys.
    view = s.control("FramePreview")
    s.click_at(view["x"] + view["w"] // 2, view["y"] + view["h"] // 2)
    # Each key changes what the window shows.
    for key in ("ctrl+Left", "ctrl+Right", "ctrl+KP_Add", "ctrl+KP_Subtract", "ctrl+0",
                "ctrl+1", "ctrl+Tab", "ctrl+shift+Tab", "Next", "Prior", "ctrl+t", "ctrl+t"):
        s.move_away()
        before = s.settled_shot("key-" + key)
        s.key(key)
        after = os.path.join(s.shots, "%02d-key-%s-after.png" % (s.shot_no, key))
        s.wait(lambda: s.run([HELPER, "shot", after], check=False) is not None and
               s.differs(before, after), "a visible answer to " + key, 10)
    known = s.known_windows()
    s.key("ctrl+F1")
    about = s.new_window(known, "the About box (Ctrl+F1)")
    s.click("btnClose")
    s.gone(about, "the About box to close on its Close button")
    s.answers("shortcuts")


def step_page_keys(s):
    # The first tab holds a document of two pages; fitted to the width its page is taller
    # than the view. Once the user clicked into the page, the page keys scroll it and turn
    # the page at its edges.
    tabs = s.control("tabFiles")
    s.click_at(tabs["x"] + 40, tabs["y"] + tabs["h"] // 2)
    s.wait(lambda: (s.control("cmbZoomPreset") or {}).get("enabled"), "the zoom list")
    pick_from_list(s, "cmbZoomPreset", "Fit To Width")
    page = lambda: (s.control("txtPageNumber") or {}).get("caption")
    s.click("txtPageNumber")
    s.key("ctrl+a")
    s.type("1")
    s.key("Return")
    s.wait(lambda: page() == "1", "page 1 on show")
    view = s.control("FramePreview")
    s.click_at(view["x"] + view["w"] // 2, view["y"] + view["h"] // 3)
    s.move_away()
    for key, wanted in (("End", "1"), ("Next", "2"), ("End", "2"), ("Home", "2"),
                        ("Prior", "1")):
        before = s.settled_shot("page-key-" + key)
        s.key(key)
        after = os.path.join(s.shots, "%02d-page-key-%s-after.png" % (s.shot_no, key))
        s.wait(lambda: s.run([HELPER, "shot", after], check=False) is not None and
               s.differs(before, after), "a visible answer to " + key, 10)
        s.wait(lambda: page() == wanted, "page %s after %s" % (wanted, key), 10)
    s.answers("page-keys")


def drop_at_view(s, paths):
    target = s.control("FramePreview")
    tx, ty = target["x"] + target["w"] // 2, target["y"] + target["h"] // 2
    s.move_to(tx, ty)
    result = s.run([XDND, str(tx), str(ty)] + list(paths), check=False)
    if result is None or "accepted" not in result:
        raise Failure("the window refused the drop: %s" % result)


def step_password_prompt(s):
    # A protected PDF asks for its password; Escape and the window manager's close both
    # refuse the prompt, and the window goes on.
    plain = os.path.join(s.docs, "one.pdf")
    for name, close in (("locked", "Escape"), ("locked-again", "alt+F4")):
        locked = os.path.join(s.docs, name + ".pdf")
        if s.run(["qpdf", "--encrypt", "user-secret", "owner-secret", "256", "--", plain,
                  locked], check=False) is None:
            raise Failure("qpdf could not protect a sample PDF")
        dialog_closed_by(s, lambda: drop_at_view(s, [locked]),
                         "the password prompt (%s)" % close, close)
        s.answers("password-" + close)


def step_drop_folder_and_many(s):
    # A folder among the dropped items opens nothing of its own.
    tabs = s.status_count()
    folder = os.path.join(s.docs, "a folder")
    os.makedirs(folder, exist_ok=True)
    samplepdf.make_pdf(os.path.join(folder, "inside.pdf"), ["inside"])
    drop_at_view(s, [folder])
    time.sleep(1.0)
    if s.status_count() != tabs:
        raise Failure("a dropped folder opened documents: %d tabs" % s.status_count())
    s.answers("drop-folder")
    # Three hundred files in one drop: the window opens up to its limit and says so once.
    many = os.path.join(s.docs, "many")
    os.makedirs(many, exist_ok=True)
    paths = []
    for i in range(300):
        paths.append(os.path.join(many, "many%03d.pdf" % i))
        samplepdf.make_pdf(paths[-1], ["many %d" % i])
    known = s.known_windows()
    drop_at_view(s, paths)
    w = s.new_window(known, "the too-many-files message")
    s.shot("many-files-message")
    s.key("Escape")
    s.gone(w, "the too-many-files message to close")
    s.wait(lambda: s.status_count() == 10, "ten tabs")
    s.answers("drop-many")


def step_dialogs_escape(s):
    # The folder dialog: Escape and the window manager's close leave the output folder as
    # it was.
    before = s.control("txtOutputPath")["caption"]
    dialog_closed_by(s, lambda: s.click("btnOutputPath"), "the folder dialog", "Escape")
    # Browse again the instant the dialog has gone: this click is no second half of a double
    # click with the one that opened the dialog.
    dialog_closed_by(s, lambda: s.click("btnOutputPath"), "the folder dialog (close)",
                     "alt+F4")
    if s.control("txtOutputPath")["caption"] != before:
        raise Failure("closing the folder dialog changed the output folder")
    s.answers("folder-dialog")
    # Print: the print dialog where a printer is installed, else the message that says
    # there is none; either way Escape and the window manager's close end it.
    dialog_closed_by(s, lambda: s.menu("File", "Print"), "the print dialog or message",
                     "Escape")
    time.sleep(0.5)
    dialog_closed_by(s, lambda: s.key("ctrl+p"), "the print dialog or message (Ctrl+P)",
                     "alt+F4")
    s.answers("print-dialog")
    # An error message: an output folder that cannot be made.
    s.click("txtOutputPath")
    s.key("ctrl+a")
    s.type("/proc/folioport-cannot-write")
    # Convert again the instant the message has gone, as with Browse above.
    for close in ("Escape", "alt+F4"):
        known = s.known_windows()
        s.click("btnConvert")
        w = s.new_window(known, "the error message (%s)" % close)
        s.shot("error-message-" + close)
        if w[1] != "Error":
            raise Failure("expected an error message, got the window %r" % w[1])
        s.wait(lambda: any(x[7] == "1" for x in s.windows()
                           if s.window_key(x) == s.window_key(w)), "the error message active")
        s.key(close)
        s.gone(w, "the error message to close on " + close)
    s.click("txtOutputPath")
    s.key("ctrl+a")
    s.type(before)
    s.answers("error-message")


def step_close_one(s):
    # File > Close closes the current tab only: the page view goes to another document.
    tabs = s.status_count()
    if tabs < 2:
        raise Failure("too few tabs to close one: %d" % tabs)
    s.move_away()
    before = s.settled_shot("close-one")
    s.menu("File", "Close")
    s.wait(lambda: s.status_count() == tabs - 1, "one tab to close")
    after = os.path.join(s.shots, "%02d-close-one-after.png" % s.shot_no)
    view = s.control("FramePreview")
    s.wait(lambda: s.run([HELPER, "shot", after], check=False) is not None and
           s.differs(before, after, (view["x"], view["y"], view["w"], view["h"])),
           "the page view to change")
    s.answers("close-one")
    if s.status_count() != tabs - 1:
        raise Failure("File > Close left %d of %d tabs" % (s.status_count(), tabs))


def step_help_menu(s):
    # Each item hands one address to the desktop's opener, and the window goes on.
    for item, wanted in (
            ("Help", re.compile(r"^file:///\S*/PaperwickHelp/index\.htm$")),
            ("Dravemont Home Page", re.compile(r"^https://www\.dravemont\.example/?$")),
            ("Dravemont Support Page",
             re.compile(r"^https://www\.dravemont\.example/support/paperwick/$")),
            ("E-mail us...",
             re.compile(r"^mailto:support@dravemont\.example\?Subject=question%20Dravemont%20"
                        r"\S*&body=\S+$"))):
        count = len(s.opened())
        s.menu("Help", item)
        s.wait(lambda: len(s.opened()) > count, "the opener to get Help > " + item)
        got = s.opened()[count:]
        if len(got) != 1 or not wanted.search(got[0]):
            raise Failure("Help > %s handed the opener %r" % (item, got))
    s.answers("help-menu")


def step_close_all(s):
    s.menu("File", "Close All")
    s.wait(lambda: s.status_count() in (-1, 0) or
           (s.control("LabelAppStatus") or {}).get("caption", "").find("0 files") >= 0,
           "all tabs to close")
    s.answers("close-all")


def step_quit(s):
    win = (s.run(["xdotool", "search", "--name", "Dravemont Paperwick"], check=False) or "")
    ids = win.split()
    if not ids:
        raise Failure("no main window to close")
    s.run(["xdotool", "windowactivate", ids[0]], check=False)
    s.wait(lambda: any(w[1] == "Dravemont Paperwick" and w[7] == "1" for w in s.windows()),
           "the main window to be active")
    s.key("alt+F4")
    s.ended("the window manager's close")


def step_exit_menu(s):
    # A program of its own, with a document open, ends through File > Exit.
    s.launch()
    drop_at_view(s, [os.path.join(s.docs, "one.pdf")])
    s.wait(lambda: s.status_count() == 1, "the dropped file's tab")
    s.menu("File", "Exit", ends=True)
    s.ended("File > Exit")


STEPS = [step_start, step_add_files_button, step_plus_button, step_drop, step_second_start,
         step_browse, step_format_buttons, step_additional_title, step_file_type_list,
         step_zoom_then_tab, step_convert, step_convert_again, step_clicks_during_run,
         step_menus, step_help_menu, step_shortcuts, step_page_keys, step_password_prompt,
         step_drop_folder_and_many, step_dialogs_escape, step_close_one, step_close_all,
         step_quit, step_exit_menu]


def noise(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        lines = f.read().splitlines()
    return [ln for ln in lines if QT_NOISE.search(ln) and
            not any(p.search(ln) for p in STDERR_ALLOWED)]


def main():
    s = Session()
    started = time.monotonic()
    failed = None
    try:
        docs(s)
        s.start()
        for step in STEPS:
            t = time.monotonic()
            step(s)
            print("ok %-24s %.1f s" % (step.__name__[5:], time.monotonic() - t), flush=True)
    except Failure as e:
        failed = "%s: %s" % (step.__name__[5:] if "step" in locals() else "start", e)
        try:
            s.shot("failure")
        except Failure:
            pass
    finally:
        s.stop()
    bad = [ln for path in s.stderr_paths for ln in noise(path)]
    for path in s.stderr_paths:
        print("--- program stderr (%s)" % os.path.basename(path))
        with open(path, errors="replace") as f:
            sys.stdout.write(f.read())
    print("screenshots: %s (%.1f s in all)" % (s.shots, time.monotonic() - started))
    if failed:
        print("FAILED at " + failed)
        return 1
    if bad:
        print("FAILED: toolkit warnings on stderr:\n  " + "\n  ".join(bad))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
