#!/usr/bin/env python3
"""End-to-end test of drag and drop between the standalone program and small GTK 3 and Qt 5 windows.

    drag_drop_test.py --zabo ZABO --close-window zabo_close_window --check zabo_drag_drop_check

Everything runs on an X display of the test's own (Xvfb, no window manager), with real pointer
events sent through XTEST (xdotool), as a producer's hand would make them:

1. ZABO starts with a fresh HOME; a GTK 3 window (drag_window_gtk.py) and a Qt 5 window
   (drag_window_qt.py) open beside it, each with a drop area that takes the proposed action the
   usual way and a drag source.
2. Drags out of ZABO: from the "DRAG MIDI OUT" area and from the piano roll, into each window.
   The window must receive a file of ZABO's drag folder, by Copy, that is a MIDI file with notes
   (read when it arrives and again at the end of the test).
3. Drags into ZABO: from the GTK window, which offers its file as text/plain before text/uri-list
   (ZABO then receives the file's URI as text), and from the Qt window (a URL). After each, ZABO's
   window is closed the way a window manager closes it, the standalone wrapper saves its state,
   and the dropped file's name must be the source that the saved state holds.
4. A file ZABO does not take (notes.txt, from a second GTK window that offers it as
   text/uri-list) dropped on the piano roll, and then a MIDI file from the first GTK window dropped
   on the piano roll: the MIDI file must be the saved source, as when it is dropped alone.
5. Several files dropped at once, a broken MIDI file first (from a third GTK window): the good one
   after it must be the saved source.
6. A broken MIDI file dropped alone (from a GTK window in the second one's place), which opens
   ZABO's message box, and with the box still open a MIDI file from the first GTK window: the
   MIDI file must be the saved source.

A pointer path that does not land is tried again (up to three times) before the test fails, and
every failure says which step failed and shows the logs. Each process started here is ended on the
way out, by its process id. Set ZABO_E2E_KEEP=1 to keep the scratch folder of a failed run.
"""

import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SCREEN = (2000, 1100)
PANEL = (760, 672)              # the editor's panel at 100 %
ROLL_POINT = (380, 190)         # inside the piano roll (20, 124, 720, 142 or 176) of the panel
DRAG_AREA_POINT = (653, 343)    # the centre of "DRAG MIDI OUT" (566, 316, 174, 54) of the panel
TOOL_WINDOW_X = 1500
NOTES_WINDOW_X = 1100           # between ZABO's window and the others
ATTEMPTS = 3


class Failure(Exception):
    pass


def wait_for(condition, timeout, step=0.1):
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


class Session:
    """The display, the processes and the scratch folder of one run."""

    def __init__(self, args):
        self.args = args
        self.scratch = tempfile.mkdtemp(prefix="zabo-dnd-")
        self.processes = {}     # name -> Popen
        self.env = dict(os.environ)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.home = os.path.join(self.scratch, "home")
        os.makedirs(os.path.join(self.home, ".config"))
        self.runtime = os.path.join(self.home, "runtime")
        os.makedirs(self.runtime)
        os.chmod(self.runtime, 0o700)

    # -- processes ---------------------------------------------------------------------------
    def start(self, name, command, env=None, **kwargs):
        log = open(os.path.join(self.scratch, name + ".out"), "w")
        process = subprocess.Popen(command, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, **kwargs)
        self.processes[name] = process
        return process

    def stop(self, name, sig=signal.SIGTERM, seconds=3):
        process = self.processes.pop(name, None)
        if process is None or process.poll() is not None:
            return None if process is None else process.returncode
        process.send_signal(sig)
        try:
            return process.wait(seconds)
        except subprocess.TimeoutExpired:
            process.kill()
            return process.wait(5)

    def close(self, keep):
        for name in list(self.processes)[::-1]:
            self.stop(name, signal.SIGKILL if name != "xvfb" else signal.SIGTERM, 2)
        if keep:
            print("Files kept in " + self.scratch)
        else:
            shutil.rmtree(self.scratch, ignore_errors=True)

    def output_of(self, name, lines=25):
        path = os.path.join(self.scratch, name)
        if not os.path.exists(path):
            return ""
        with open(path, errors="replace") as f:
            tail = f.read().splitlines()[-lines:]
        return "--- {}\n{}\n".format(name, "\n".join(tail))

    # -- the display -------------------------------------------------------------------------
    def start_display(self):
        read_end, write_end = os.pipe()
        self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                            "{}x{}x24".format(*SCREEN), "-nolisten", "tcp", "-noreset"],
                   pass_fds=(write_end,))
        os.close(write_end)
        number = b""
        end = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < end:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_end)
        if not number.strip():
            raise Failure("Xvfb did not start\n" + self.output_of("xvfb.out"))
        self.env["DISPLAY"] = ":" + number.decode().strip()
        self.env["XDG_RUNTIME_DIR"] = self.runtime

        # JUCE looks WM_PROTOCOLS and WM_DELETE_WINDOW up only when they exist, and on a display
        # that never had a window manager they do not (see CloseWindow.cpp).
        atoms = self.start("atoms", [self.args.close_window, "--intern-atoms"])
        if not wait_for(lambda: "interned" in self.output_of("atoms.out"), 10):
            raise Failure("cannot reach the test's display ({})".format(self.env["DISPLAY"]))
        del atoms

    def run(self, command, timeout=10, check=True):
        result = subprocess.run(command, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and result.returncode != 0:
            raise Failure("{} failed ({}): {}".format(" ".join(command), result.returncode, result.stderr.strip()))
        return result.stdout

    def xdotool(self, *args):
        self.run(["xdotool"] + [str(a) for a in args])

    # -- ZABO --------------------------------------------------------------------------------
    def zabo_env(self):
        env = dict(self.env)
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_RUNTIME_DIR=self.runtime)
        return env

    def find_window(self, title):
        # JUCE names its windows through _NET_WM_NAME, which "xwininfo -name" does not search.
        # A window that goes away while the tree is walked makes xwininfo fail: not found yet.
        for line in self.run(["xwininfo", "-root", "-tree"], check=False).splitlines():
            parts = line.split()
            if len(parts) > 1 and parts[1] == '"{}":'.format(title):
                return parts[0]
        return None

    def geometry(self, window):
        info = self.run(["xwininfo", "-id", window], check=False)
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        if values.get("Map State") != "IsViewable":
            return None
        if any(k not in values for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")):
            return None
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def start_zabo(self):
        self.start("zabo", [self.args.zabo], env=self.zabo_env())
        window = None

        def shown():
            nonlocal window
            if self.processes["zabo"].poll() is not None:
                raise Failure("ZABO ended before showing its window\n" + self.output_of("zabo.out"))
            window = self.find_window("ZABO")
            return window is not None and self.geometry(window) is not None

        if not wait_for(shown, 20):
            raise Failure("ZABO showed no window within 20 s\n" + self.output_of("zabo.out"))

        x, y, w, h = wait_for(lambda: self.geometry(window), 5) or (0, 0, 0, 0)
        if x + w > NOTES_WINDOW_X - 20:
            # Room for the test's windows on its right.
            self.xdotool("windowmove", window, 20, 20)
            if not wait_for(lambda: (self.geometry(window) or (0,))[0] == 20, 5):
                raise Failure("ZABO's window could not be moved aside")
        time.sleep(0.5)     # the first line is drawn, the window settles
        self.zabo_window = window
        return window

    def panel_point(self, point):
        where = wait_for(lambda: self.geometry(self.zabo_window), 5)
        if not where:
            raise Failure("ZABO's window is not shown any more\n" + self.output_of("zabo.out"))
        x, y, w, h = where
        border = (w - PANEL[0]) // 2
        return x + border + point[0], y + h - border - PANEL[1] + point[1]

    def close_zabo(self):
        self.run([self.args.close_window, self.zabo_window])
        process = self.processes["zabo"]
        try:
            status = process.wait(15)
        except subprocess.TimeoutExpired:
            raise Failure("ZABO did not quit within 15 s of its window being closed\n" + self.output_of("zabo.out"))
        self.processes.pop("zabo")
        if status != 0:
            raise Failure("ZABO quit with status {}\n{}".format(status, self.output_of("zabo.out")))

    def saved_source(self):
        settings = os.path.join(self.home, ".config", "ZABO.settings")
        out = self.run([self.args.check, "source", settings], check=False)
        for line in out.splitlines():
            if line.startswith("source: "):
                return line[len("source: "):]
        raise Failure("the saved state could not be read: " + out.strip())

    # -- the test windows --------------------------------------------------------------------
    def message_boxes(self):
        """The windows of ZABO's message boxes shown now (titled "ZABO", like the main window)."""
        boxes = []
        for line in self.run(["xwininfo", "-root", "-tree"], check=False).splitlines():
            parts = line.split()
            if len(parts) > 1 and parts[1] == '"ZABO":' and parts[0] != self.zabo_window:
                if self.geometry(parts[0]) is not None:
                    boxes.append(parts[0])
        return boxes

    def start_tool_window(self, toolkit, source_file, y, extra=(), x=TOOL_WINDOW_X, name=None):
        name = name or toolkit
        log = os.path.join(self.scratch, name + ".log")
        script = os.path.join(HERE, "drag_window_{}.py".format(toolkit))
        sources = [source_file] if isinstance(source_file, str) else source_file
        self.start(name, [sys.executable, script, "--log", log, "--x", str(x), "--y", str(y)]
                   + [arg for source in sources for arg in ("--source", source)] + list(extra))
        ready = wait_for(lambda: next((e for e in read_log(log) if e["event"] == "ready"), None), 20)
        if not ready:
            raise Failure("the {} window did not open\n{}".format(name, self.output_of(name + ".out")))
        return ToolWindow(toolkit, name, log, ready)

    # -- the pointer -------------------------------------------------------------------------
    def pointer_drag(self, start, end):
        """Press at start, move in steps to end and release there, pausing where a drag waits
        for the other side's answer."""
        self.xdotool("mousemove", *start)
        time.sleep(0.3)
        self.xdotool("mousedown", 1)
        try:
            time.sleep(0.15)
            # Past both toolkits' thresholds (4 px in ZABO, 8 in GTK, 10 in Qt) in small steps.
            for d in (2, 4, 7, 12, 18, 26):
                self.xdotool("mousemove", start[0] + d, start[1] + d // 3)
                time.sleep(0.06)
            steps = 20
            x0, y0 = start[0] + 26, start[1] + 8
            for i in range(1, steps + 1):
                self.xdotool("mousemove", x0 + (end[0] - x0) * i // steps, y0 + (end[1] - y0) * i // steps)
                time.sleep(0.05)
            # The target answers each position; the last answer must be in before the release.
            time.sleep(0.4)
            self.xdotool("mousemove", end[0] + 3, end[1] + 2)
            time.sleep(0.3)
            self.xdotool("mousemove", *end)
            time.sleep(0.4)
        finally:
            self.xdotool("mouseup", 1)


def read_log(path):
    events = []
    if os.path.exists(path):
        with open(path) as f:
            for line in f:
                line = line.strip()
                if line:
                    try:
                        events.append(json.loads(line))
                    except ValueError:
                        pass
    return events


class ToolWindow:
    def __init__(self, toolkit, name, log, ready):
        self.toolkit = toolkit
        self.name = name
        self.log = log
        self.drop_point = centre(ready["drop"])
        self.drag_point = centre(ready["drag"])

    def events(self, since=0, kind=None):
        return [e for e in read_log(self.log)[since:] if kind is None or e["event"] == kind]

    def count(self):
        return len(read_log(self.log))


def centre(rect):
    x, y, w, h = rect
    return x + w // 2, y + h // 2


def write_midi_file(path, pitches):
    """A one-bar bass line at 960 ticks per quarter note: format 1, one track."""
    def var_len(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.insert(0, (value & 0x7F) | 0x80)
            value >>= 7
        return bytes(out)

    track = b""
    for i, pitch in enumerate(pitches):
        track += var_len(0 if i == 0 else 480) + bytes([0x90, pitch, 100])
        track += var_len(480) + bytes([0x80, pitch, 0])
    track += var_len(0) + b"\xff\x2f\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 1, 1, 960))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


def check_midi(session, path, what):
    out = session.run([session.args.check, "midi", path], check=False)
    if not out.startswith("notes: ") or out.strip() == "notes: 0":
        raise Failure("{}: {} is not a MIDI file with notes ({})".format(what, path, out.strip()))


def drag_out(session, name, source_point, window, drag_folder):
    """A drag out of ZABO into a test window; returns the path received."""
    for attempt in range(1, ATTEMPTS + 1):
        before = window.count()
        session.pointer_drag(session.panel_point(source_point), window.drop_point)
        drops = wait_for(lambda: window.events(before, "drop"), 5)
        if drops:
            break
        print("  {}: no drop on attempt {} of {}".format(name, attempt, ATTEMPTS))
        time.sleep(1.0)
    else:
        raise Failure("{}: the {} window received nothing after {} pointer paths\n{}{}".format(
            name, window.toolkit, ATTEMPTS, session.output_of(window.name + ".log"), session.output_of("zabo.out")))

    drop = drops[-1]
    files = drop.get("files", [])
    if len(files) != 1 or "path" not in files[0]:
        raise Failure("{}: expected one local file, received {}".format(name, files))
    received = files[0]
    path = received["path"]
    if "error" in received or received.get("head") != "MThd":
        raise Failure("{}: the file was not a MIDI file when it arrived: {}".format(name, received))
    if os.path.dirname(path) != drag_folder or not os.path.basename(path).startswith("ZABO "):
        raise Failure("{}: {} is not a file of ZABO's drag folder {}".format(name, path, drag_folder))
    action = drop.get("action")
    if window.toolkit == "qt" and action != "copy":
        raise Failure("{}: the Qt window took the action {!r}, not copy".format(name, action))
    if window.toolkit == "gtk" and action != drop.get("copy"):
        raise Failure("{}: the GTK window took the action {!r}, not copy".format(name, action))
    check_midi(session, path, name)
    print("  {}: {} received by {}".format(name, os.path.basename(path), action if isinstance(action, str) else "copy"))
    return path


def drop_refused(session, name, window, told=True):
    """A drag from a test window onto ZABO's piano roll of a file ZABO does not load. True once
    ZABO asked for what was dragged and the drag ended; told: ZABO refused it to the source (a
    file it does not take), else it took the drop (a MIDI file without notes, which it answers
    with a message box)."""
    before = window.count()
    session.pointer_drag(window.drag_point, session.panel_point(ROLL_POINT))
    ended = wait_for(lambda: window.events(before, "drag-end"), 10)
    asked = window.events(before, "drag-get")
    if ended and asked:
        failed = window.events(before, "drag-failed")
        if bool(failed) != told:
            raise Failure("{}: the {} window's drag {}\n{}".format(
                name, window.toolkit, "was taken although ZABO does not take its file" if told
                else "was refused although ZABO takes MIDI files", session.output_of(window.name + ".log")))
        print("  {}: the drag was {} ZABO".format(name, "refused by" if told else "taken by"))
        time.sleep(1.0)     # a drop is delivered through ZABO's message loop
        return True
    print("  {}: the refused drag {} ZABO".format(name, "did not end over" if asked else "did not reach"))
    return False


def drag_in(session, name, window, expected_source, refused=None, box=False):
    """A drag from a test window into ZABO's piano roll, then ZABO quits and its saved state must
    hold the dropped file. Given a refused window, a drag of its file onto the roll comes first;
    with box, that drag must open ZABO's message box, and the drag that follows comes while it is
    open. Returns with ZABO closed."""
    for attempt in range(1, ATTEMPTS + 1):
        if "zabo" not in session.processes:
            session.start_zabo()
        if refused is not None and not drop_refused(session, name, refused, told=not box):
            session.close_zabo()
            time.sleep(1.0)
            continue
        if box and not wait_for(session.message_boxes, 10):
            print("  {}: no message box after the broken file".format(name))
            session.close_zabo()
            time.sleep(1.0)
            continue
        before = window.count()
        session.pointer_drag(window.drag_point, session.panel_point(ROLL_POINT))
        ended = wait_for(lambda: window.events(before, "drag-end"), 10)
        asked = window.events(before, "drag-get")
        time.sleep(1.5)     # the drop is delivered through ZABO's message loop
        session.close_zabo()
        source = session.saved_source()
        if source == expected_source:
            how = " as " + asked[-1]["type"] if asked and "type" in asked[-1] else ""
            print("  {}: ZABO loaded {!r}{}".format(name, source, how))
            return
        print("  {}: attempt {} of {}: drag {}, saved source {!r}".format(
            name, attempt, ATTEMPTS, "ended" if ended else "did not end", source))
        time.sleep(1.0)
    raise Failure("{}: ZABO's saved state does not hold {!r} after {} pointer paths\n{}{}".format(
        name, expected_source, ATTEMPTS, session.output_of(window.name + ".log"),
        session.output_of(refused.name + ".log") if refused is not None else ""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zabo", required=True)
    parser.add_argument("--close-window", required=True)
    parser.add_argument("--check", required=True)
    args = parser.parse_args()

    for tool in ("Xvfb", "xdotool", "xwininfo"):
        if shutil.which(tool) is None:
            print("FAIL: {} is missing (scripts/deps.sh test installs it)".format(tool))
            return 1

    started = time.monotonic()
    session = Session(args)
    ok = False
    try:
        session.start_display()

        sources = os.path.join(session.scratch, "sources")
        os.makedirs(sources)
        gtk_file = os.path.join(sources, "gtk bass line.mid")
        qt_file = os.path.join(sources, "qt bass+line #2.mid")
        write_midi_file(gtk_file, [33, 33, 45, 36, 33, 40, 43, 45])
        write_midi_file(qt_file, [38, 38, 50, 41, 38, 45, 48, 50])

        session.start_zabo()
        # The GTK window offers its file as text first: JUCE then takes the text form.
        gtk = session.start_tool_window("gtk", gtk_file, 20, ["--source-types", "text/plain,text/uri-list"])
        qt = session.start_tool_window("qt", qt_file, 560)

        drag_folder = os.path.join(session.runtime, "ZABO")
        print("Drags out of ZABO:")
        received = []
        for name, point, window in (("drag area -> Qt", DRAG_AREA_POINT, qt),
                                    ("piano roll -> Qt", ROLL_POINT, qt),
                                    ("drag area -> GTK", DRAG_AREA_POINT, gtk),
                                    ("piano roll -> GTK", ROLL_POINT, gtk)):
            received.append(drag_out(session, name, point, window, drag_folder))

        print("Drags into ZABO:")
        drag_in(session, "GTK (text/plain first) -> ZABO", gtk, "gtk bass line")
        drag_in(session, "Qt -> ZABO", qt, "qt bass+line #2")

        # A file ZABO does not take, dropped where the MIDI file goes next (the saved source is the
        # Qt window's file until the GTK window's file loads). The second GTK window
        # stands between ZABO and the first, at the same height, so that both drags reach ZABO
        # over the piano roll.
        notes_file = os.path.join(sources, "notes.txt")
        with open(notes_file, "w") as f:
            f.write("not a bass line\n")
        notes = session.start_tool_window("gtk", notes_file, 20, ["--source-types", "text/uri-list"],
                                          x=NOTES_WINDOW_X, name="gtk-notes")
        drag_in(session, "GTK notes.txt, then GTK -> ZABO", gtk, "gtk bass line", refused=notes)

        # Several files at once, the first of them broken; then a broken file alone, whose message
        # box is still open when the good file comes. The broken file's window takes the place of
        # the notes window.
        broken_file = os.path.join(sources, "broken.mid")
        with open(broken_file, "wb") as f:
            f.write(b"MThd" + b"x" * 200)
        several_file = os.path.join(sources, "second of several.mid")
        write_midi_file(several_file, [36, 36, 48, 39, 36, 43, 46, 48])
        several = session.start_tool_window("gtk", [broken_file, several_file], 560, ["--source-types", "text/uri-list"],
                                            x=NOTES_WINDOW_X, name="gtk-several")
        drag_in(session, "GTK broken.mid + MIDI file at once -> ZABO", several, "second of several")
        session.stop("gtk-notes")
        broken = session.start_tool_window("gtk", broken_file, 20, ["--source-types", "text/uri-list"],
                                           x=NOTES_WINDOW_X, name="gtk-broken")
        drag_in(session, "GTK broken.mid, then GTK with the box open -> ZABO", gtk, "gtk bass line",
                refused=broken, box=True)

        # The dragged files are where they were, whole, after everything else.
        for path in received:
            check_midi(session, path, "at the end of the test")

        ok = True
        print("PASS: drag and drop with GTK 3 and Qt 5, both ways, also after a refused drop, of several files and "
              "with a message box open ({:.0f} s)".format(time.monotonic() - started))
        return 0
    except Failure as failure:
        print("FAIL: {}".format(failure))
        return 1
    except subprocess.TimeoutExpired as timeout:
        print("FAIL: {} did not answer in time".format(" ".join(timeout.cmd)))
        return 1
    finally:
        session.close(keep=not ok and os.environ.get("ZABO_E2E_KEEP") == "1")


if __name__ == "__main__":
    sys.exit(main())
