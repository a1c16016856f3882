#!/usr/bin/env python3
"""Bootpane's window in a real X server, driven as a user drives it.

Each case starts its own Xvfb screen with a window manager (openbox), a
session D-Bus with the accessibility bus, and the built program copied into a
folder of its own (the unpack writes its slot files beside the program).
Clicks, keys and drags are real X events (xdotool); what the window shows is
read over AT-SPI, the way a screen reader reads it, and from screenshots.

    window_real_input.py CASE BOOTPANE DROP_SOURCE WORKDIR [SCREENSHOT]

CASE is one of the functions named case_* below. Exits 77 (ctest: skipped)
when a tool is missing; the Debian packages are named in the message.
"""

import os
import random
import select
import shutil
import shlex
import struct
import subprocess
import sys
import tempfile
import time

SYSTEM_PYTHON = "/usr/bin/python3"  # the one python3-pyatspi installs into
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SCREEN = (1280, 1024)
TIMEOUT = 15.0


def skip(why):
    print("SKIPPED: " + why)
    sys.exit(77)


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)
    print("ok: " + what)


def wait_for(what, probe, timeout=TIMEOUT):
    """Polls probe() until it returns something true; fails with `what`."""
    end = time.monotonic() + timeout
    while True:
        got = probe()
        if got:
            return got
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


# ---------------------------------------------------------------- outside X


def run_outside(argv):
    tools = {"xvfb-run": "xvfb", "openbox": "openbox", "xdotool": "xdotool",
             "dbus-run-session": "dbus", "xprop": "x11-utils", "import": "imagemagick",
             "convert": "imagemagick"}
    for tool, package in tools.items():
        if not shutil.which(tool):
            skip(f"{tool} is not installed (Debian package {package})")
    if not os.path.exists(BUS_LAUNCHER):
        skip("at-spi-bus-launcher is not installed (Debian package at-spi2-core)")
    python = SYSTEM_PYTHON if os.path.exists(SYSTEM_PYTHON) else sys.executable
    probe = subprocess.run([python, "-c", "import pyatspi"], capture_output=True)
    if probe.returncode != 0:
        skip("pyatspi cannot be imported (Debian packages python3-pyatspi, gir1.2-atspi-2.0)")

    # Each run starts from an empty folder: no file of an earlier run answers
    # for this one (a container already there would ask to be replaced).
    shutil.rmtree(argv[4], ignore_errors=True)
    os.makedirs(argv[4])
    env = dict(os.environ)
    env.pop("QT_QPA_PLATFORM", None)  # the tests run offscreen; this one needs X
    env["WINDOW_REAL_INSIDE"] = "1"
    # Sockets of the session bus live here, away from the folders the file
    # dialogs list.
    runtime = tempfile.TemporaryDirectory(prefix="bootpane-runtime-")
    env["XDG_RUNTIME_DIR"] = runtime.name
    # Other tests start X servers at the same moment; a display that another
    # run took first is retried on another number, whether the server could
    # not start there (xvfb-run fails before this script runs inside it) or
    # could not be reached.
    started = os.path.join(runtime.name, "inside-started")
    env["WINDOW_REAL_STARTED"] = started
    for _ in range(5):
        if os.path.exists(started):
            os.remove(started)
        display = random.randint(100, 999)
        rc = subprocess.run(
            ["xvfb-run", "-n", str(display), "-s", f"-screen 0 {SCREEN[0]}x{SCREEN[1]}x24 -noreset",
             "dbus-run-session", "--", python, os.path.abspath(__file__)] + argv[1:], env=env).returncode
        if rc != 75 and (rc == 0 or os.path.exists(started)):
            return rc
        print("the X server did not start or could not be reached; trying another display")
    return 1


# ----------------------------------------------------------------- inside X


def sh(*args, **kw):
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


def xdotool(*args):
    done = sh("xdotool", *[str(a) for a in args])
    if done.returncode != 0:
        raise Failure("xdotool " + " ".join(map(str, args)) + ": " + done.stderr.strip())
    return done.stdout.strip()


class Session:
    """The X server's clients of one case: window manager, accessibility bus,
    the program and whatever else the case starts."""

    def __init__(self, workdir):
        self.workdir = workdir
        self.processes = []
        self.drop_source = None
        # The files a case picks, drops or writes, in a folder of their own:
        # a file dialog that lists a growing log is slow to open.
        self.files = os.path.join(workdir, "files")
        os.makedirs(self.files, exist_ok=True)
        self.log = open(os.path.join(workdir, "session.log"), "w")

    def start(self, argv, env=None, stdout=None):
        process = subprocess.Popen(argv, env=env, stdout=stdout or self.log, stderr=self.log, text=True)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.log.close()

    def start_desktop(self):
        if sh("xwininfo", "-root").returncode != 0:
            sys.exit(75)
        # Openbox names itself the window manager a moment before it takes
        # windows in; a window mapped in that moment is never shown. Its
        # startup command runs once it does.
        ready = os.path.join(self.workdir, "openbox-ready")
        self.start(["openbox", "--startup", "touch " + shlex.quote(ready)])
        wait_for("openbox", lambda: os.path.exists(ready))
        self.start([BUS_LAUNCHER, "--launch-immediately"])
        wait_for("the accessibility bus", lambda: "true" in sh(
            "dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
            "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus").stdout)

    def start_bootpane(self, program, extra_env=None):
        """Starts a copy of the program in WORKDIR/program/ and returns its
        window and its accessible application."""
        folder = os.path.join(self.workdir, "program")
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "bootpane")
        shutil.copy2(program, copy)
        env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.update(extra_env or {})
        self.bootpane = self.start([copy], env=env)
        window = wait_for("the window titled Bootpane", lambda: visible_window("^Bootpane$"))
        app = wait_for("Bootpane on the accessibility bus", lambda: accessible_app("Bootpane"))
        wait_for("the panel's controls", lambda: find(app, "push button", "分解 StartUpRes"))
        return window, app


def visible_window(name):
    found = sh("xdotool", "search", "--onlyvisible", "--name", name).stdout.split()
    return found[0] if found else None


def window_title(window):
    return sh("xdotool", "getwindowname", window).stdout.strip()


def client_geometry(window):
    """The client area's x, y, width, height on the screen."""
    out = sh("xwininfo", "-id", window).stdout
    field = lambda name: int(next(l.split(":")[1] for l in out.splitlines() if l.strip().startswith(name)))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))


def frame_extents(window):
    """left, right, top, bottom of the window manager's frame."""
    out = sh("xprop", "-id", window, "_NET_FRAME_EXTENTS").stdout
    if "=" not in out:
        return None
    return tuple(int(v) for v in out.split("=")[1].split(","))


# AT-SPI -------------------------------------------------------------------

import importlib


def atspi():
    return importlib.import_module("pyatspi")


def accessible_app(name):
    pyatspi = atspi()
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(node):
    """Every accessible below node, read afresh (texts change under us)."""
    try:
        node.clear_cache()
    except Exception:
        pass
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


DIALOG_ROLES = ("dialog", "file chooser", "alert")


def top_levels(app):
    try:
        app.clear_cache()
    except Exception:
        pass
    return [app.getChildAtIndex(i) for i in range(app.childCount) if app.getChildAtIndex(i) is not None]


def main_window(app):
    """The main window's accessible, or None: on a busy machine the bus can
    answer for a moment with no windows at all, and the caller asks again."""
    return next((node for node in top_levels(app) if node.getRoleName() not in DIALOG_ROLES), None)


def find(app, role, name=None, starts=None):
    """A control of the main window (open dialogs are not searched: a file
    dialog holds hundreds of accessibles)."""
    window = main_window(app)
    if window is None:
        return None
    for node in walk(window):
        if node.getRoleName() != role:
            continue
        if name is not None and node.name != name:
            continue
        if starts is not None and not node.name.startswith(starts):
            continue
        return node
    return None


def find_all(app, role):
    window = main_window(app)
    return [node for node in walk(window) if node.getRoleName() == role] if window is not None else []


def extents(node):
    pyatspi = atspi()
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def centre(rect):
    return (rect[0] + rect[2] // 2, rect[1] + rect[3] // 2)


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def slot_label(app, number):
    """Slot `number`'s label: its design caption, "N:不存在" or a file's text;
    found by where it sits (two columns of four)."""
    labels = [(extents(n)[:2], n) for n in find_all(app, "label") if n.description == "点击:显示此bmp文件"]
    return sorted(labels, key=lambda pair: pair[0])[number - 1][1]


def dialogs(app):
    return [node for node in top_levels(app) if node.getRoleName() in DIALOG_ROLES]


def text_in_dialogs(app, text):
    return any(node.name == text for dialog in dialogs(app) for node in walk(dialog))


def dialogs_beside_main_window(app):
    """The open dialogs, or None while the bus shows no main window: on a busy
    machine it can answer for a moment with no windows at all, which says
    nothing of the dialogs."""
    levels = top_levels(app)
    if not any(node.getRoleName() not in DIALOG_ROLES for node in levels):
        return None
    return [node for node in levels if node.getRoleName() in DIALOG_ROLES]


def no_dialog(app):
    return dialogs_beside_main_window(app) == []


def box_closed(app, text):
    open_dialogs = dialogs_beside_main_window(app)
    return open_dialogs is not None and not any(node.name == text for dialog in open_dialogs for node in walk(dialog))


# Input ----------------------------------------------------------------------


def click(x, y):
    xdotool("mousemove", "--sync", x, y)
    xdotool("click", "1")


def pick_in_dialog(app, path):
    """Answers the file dialog that has just opened with `path`."""
    wait_for("the file dialog", lambda: dialogs(app))
    time.sleep(0.3)  # the dialog takes the keyboard once it is mapped
    xdotool("key", "ctrl+a")
    xdotool("type", "--delay", "2", path)
    # The name field completes what is typed in a popup list, and Return
    # first takes the completion there; a second Return then accepts.
    for _ in range(3):
        time.sleep(0.3)
        xdotool("key", "Return")
        try:
            wait_for("the file dialog to close", lambda: no_dialog(app), timeout=2)
            return
        except Failure:
            pass
    raise Failure("the file dialog stays open after " + path)


def close_box(app, text):
    wait_for(f'the box "{text}"', lambda: text_in_dialogs(app, text))
    # On a busy machine a key can reach the box before it takes focus and be
    # lost; Return is pressed again while the box stays open.
    for _ in range(3):
        if box_closed(app, text):
            return
        xdotool("key", "Return")
        try:
            wait_for(f'the box "{text}" to close', lambda: box_closed(app, text), timeout=TIMEOUT / 3)
            return
        except Failure:
            pass
    raise Failure(f'timed out waiting for the box "{text}" to close')


def drag_file(drop_source, session, paths, to):
    """Drags `paths` from the stand-in file manager to the screen point `to`;
    returns what the target did: copy, move, link or ignore."""
    if session.drop_source:
        session.drop_source.terminate()
        session.drop_source.wait(5)
        wait_for("the last drop source to go", lambda: not visible_window("^drop source$"))
    source = session.drop_source = session.start([drop_source] + paths, stdout=subprocess.PIPE)
    window = wait_for("the drop source's window", lambda: visible_window("^drop source$"))
    x, y, w, h = client_geometry(window)
    xdotool("mousemove", "--sync", x + w // 2, y + h // 2)
    xdotool("mousedown", "1")
    # A drag starts once the pointer moves; then it travels in a few steps,
    # as a hand would, and rests over the target before the button goes up.
    for step in range(1, 9):
        xdotool("mousemove", x + w // 2 + (to[0] - x - w // 2) * step // 8,
                y + h // 2 + (to[1] - y - h // 2) * step // 8)
        time.sleep(0.05)
    # The source sends a new position only once the target has answered the
    # last one, so the pointer keeps moving over the target for a while.
    for _ in range(4):
        xdotool("mousemove", to[0] + 1, to[1])
        time.sleep(0.1)
        xdotool("mousemove", to[0], to[1])
        time.sleep(0.1)
    xdotool("mouseup", "1")
    # The source stays until the case ends: the target asks it for the
    # files only once the drop has happened.
    ready, _, _ = select.select([source.stdout], [], [], TIMEOUT)
    if not ready:
        raise Failure("the drop source never finished its drag")
    return source.stdout.readline().strip()


# Files ----------------------------------------------------------------------


def write_bmp(path, width, height, colour=lambda x, y: (0x20, 0x60, 0xC0)):
    """A 24-bit BMP, bottom-up rows padded to 4 bytes."""
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = colour(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - width * 3))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)
    return path


def flat_bmp(path, width, height, rgb):
    """A one-colour 24-bit BMP, quick to write at any size."""
    stride = (width * 3 + 3) & ~3
    row = bytes((rgb[2], rgb[1], rgb[0])) * width + bytes(stride - width * 3)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)
    return path


def screenshot(workdir, name):
    path = os.path.join(workdir, name)
    sh("import", "-window", "root", path)
    return path


def pixels(path, x, y, w, h):
    """The colours of a rectangle of a screenshot, as hex strings."""
    out = sh("convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "txt:-").stdout
    return [line.split()[2][1:7].upper() for line in out.splitlines()[1:]]


# ------------------------------------------------------------------ the cases


def case_pack_click(s, args):
    """A long label in slot 5 stops short of 合成 StartUpRes; a click on the
    button's upper left packs."""
    window, app = s.start_bootpane(args.program)
    picture = flat_bmp(os.path.join(s.files, "large1600x1200.bmp"), 1600, 1200, (0x30, 0x80, 0x30))
    click(*centre(extents(find(app, "push button", "指定BMP5"))))
    pick_in_dialog(app, picture)
    label = wait_for("slot 5's label", lambda: find(app, "label", "large1600x1200.bmp -> W:1600 x H:1200"))
    pack = find(app, "push button", "合成 StartUpRes")
    check(not overlaps(extents(label), extents(pack)), "slot 5's label stops short of 合成 StartUpRes")
    x, y, _, _ = extents(pack)
    click(x + 2, y + 2)
    out = os.path.join(s.files, "packed.dll")
    pick_in_dialog(app, out)
    close_box(app, "StartUpRes.dll文件合成完成")
    check(os.path.getsize(out) == 4 + 8 * 20 + 1600 * 1200 * 2, "the container holds slot 5's picture")


def case_label_metrics(s, args):
    """The window's face sets Latin characters 6 pixels wide and lines 12
    high, and a row more for its underscore; a long first-column label stops
    where the second column starts."""
    window, app = s.start_bootpane(args.program)
    for number in range(1, 9):
        rect = extents(slot_label(app, number))
        check(rect[2:] == (6, 13), f"label {number} is 6 x 13, as its one digit is: {rect[2:]}")
    boot = write_bmp(os.path.join(s.files, "boot.bmp"), 8, 6)
    click(*centre(extents(find(app, "push button", "指定BMP1"))))
    pick_in_dialog(app, boot)
    # "boot.bmp -> W:8 x H:6" is 21 characters.
    label = wait_for("slot 1's label", lambda: find(app, "label", "boot.bmp -> W:8 x H:6"))
    check(extents(label)[2:] == (21 * 6, 13), f"21 characters are 126 x 13: {extents(label)[2:]}")

    long_name = "a_picture_whose_name_runs_on_and_on.bmp"
    text = long_name + " -> W:8 x H:6"
    picture = write_bmp(os.path.join(s.files, long_name), 8, 6)
    # This one comes from the file manager.
    drag_file(args.drop_source, s, [picture], centre(extents(find(app, "push button", "指定BMP1"))))
    label = wait_for("slot 1's long label", lambda: find(app, "label", text))
    check(True, "the clipped label's accessible name is its whole text")
    first, second = extents(label), extents(slot_label(app, 5))
    check(first[0] + first[2] == second[0] - 2,
          f"label 1 ends two pixels before the second column begins: {first}, {second}")
    time.sleep(0.3)
    shot = screenshot(s.workdir, "label_metrics.png")
    # Right of slot 5's "5", up to 合成 StartUpRes: the panel's white only.
    pack = extents(find(app, "push button", "合成 StartUpRes"))
    clear = (second[0] + second[2] + 1, second[1], pack[0] - second[0] - second[2] - 2, 12)
    ink = [p for p in pixels(shot, *clear) if p != "FFFFFF"]
    check(not ink, f"nothing of label 1 in the second column ({len(ink)} pixels of ink at {clear})")


def ink_columns(shot, rect):
    """The x of every column of `rect` in the screenshot that holds ink
    (anything but the panel's white)."""
    x, y, w, h = rect
    colours = pixels(shot, x, y, w, h)
    return [x + column for column in range(w) if any(colours[row * w + column] != "FFFFFF" for row in range(h))]


def case_long_labels(s, args):
    """Long names in all eight slots: each label keeps its whole size part
    and shortens the name in its middle, its ink stays in its own column and
    clear of the command buttons, and its underscores show."""
    window, app = s.start_bootpane(args.program)
    size = " -> W:800 x H:480"
    tail = 13 * 6  # "W:800 x H:480" at 6 pixels a character
    pack = extents(find(app, "push button", "合成 StartUpRes"))
    second_column = extents(slot_label(app, 5))[0]

    def pick(number, name):
        path = flat_bmp(os.path.join(s.files, name), 800, 480, (0x1F * number, 0x80, 0x40))
        click(*centre(extents(find(app, "push button", f"指定BMP{number}"))))
        pick_in_dialog(app, path)
        return wait_for(f"slot {number}'s label", lambda: find(app, "label", name + size))

    # A short name first, whose label shows its size part as it should read.
    short = pick(8, "s.bmp")
    time.sleep(0.3)
    shot = screenshot(s.workdir, "short_label.png")
    rect = extents(short)
    right = ink_columns(shot, rect)[-1]
    reference = pixels(shot, right + 1 - tail, rect[1], tail, rect[3])

    # Underscores at both ends, which the shortened labels keep.
    names = {n: f"__{n}_a_picture_whose_name_runs_on_and_on__.bmp" for n in range(1, 9)}
    for number, name in names.items():
        pick(number, name)
    check(True, "every label's accessible name is its whole text")
    time.sleep(0.5)
    shot = screenshot(s.workdir, "long_labels.png")
    x, y, w, h = client_geometry(window)
    sh("convert", shot, "-crop", f"{w}x{pack[1] + pack[3] + 20 - y}+{x}+{y}", "+repage",
       os.path.join(s.workdir, "long_labels_panel.png"))
    print("screenshot: " + shot)
    for number, name in names.items():
        label = find(app, "label", name + size)
        rect = extents(label)
        room_end = second_column if number <= 4 else pack[0]
        check(rect[0] + rect[2] <= room_end - 2,
              f"label {number} ends at {rect[0] + rect[2]}, two pixels before {room_end}")
        # The ink in the label's rows from its column up to the next one (or
        # to the buttons) ends two pixels short of it.
        ink = ink_columns(shot, (rect[0], rect[1], room_end - rect[0], rect[3]))
        check(ink and ink[-1] < room_end - 2, f"label {number}'s ink ends at {ink[-1] if ink else None}, "
              f"clear of {'the second column' if number <= 4 else '合成 StartUpRes'} at {room_end}")
        right = ink[-1]
        check(pixels(shot, right + 1 - tail, rect[1], tail, rect[3]) == reference,
              f"label {number} ends in the whole W:800 x H:480")
        underscores = [p for p in pixels(shot, rect[0], rect[1] + rect[3] - 1, rect[2], 1) if p != "FFFFFF"]
        check(len(underscores) >= 6, f"label {number}'s underscores show in its last row ({len(underscores)} pixels)")


def case_scaled_screen(s, args):
    """With a scale factor of 2 the 1280 x 1024 screen is 640 x 512 to the
    window: it opens with its whole frame on screen and the command buttons
    in view."""
    window, app = s.start_bootpane(args.program, {"QT_SCALE_FACTOR": "2"})

    def frame():
        ext = frame_extents(window)
        if not ext:
            return None
        x, y, w, h = client_geometry(window)
        left, right, top, bottom = ext
        rect = (x - left, y - top, w + left + right, h + top + bottom)
        inside = rect[0] >= 0 and rect[1] >= 0 and rect[0] + rect[2] <= SCREEN[0] and rect[1] + rect[3] <= SCREEN[1]
        return rect if inside else None

    try:
        rect = wait_for("the frame inside the screen", frame, timeout=5)
    finally:
        x, y, w, h = client_geometry(window)
        print(f"client area at {x},{y}, {w}x{h}; frame extents {frame_extents(window)}")
    check(True, f"the frame {rect} lies within the {SCREEN[0]}x{SCREEN[1]} screen")
    check(rect[1] == 0 or rect[1] + rect[3] < SCREEN[1], "the title bar is on screen")
    scale = 2  # AT-SPI speaks of the window's own, scaled, pixels
    for caption in ("合成 StartUpRes", "分解 StartUpRes"):
        button = tuple(v * scale for v in extents(find(app, "push button", caption)))
        on_screen = (max(button[0], 0), max(button[1], 0),
                     min(button[0] + button[2], SCREEN[0]) - max(button[0], 0), button[3])
        check(on_screen[2] >= 80, f"{caption} shows on screen: {button} in screen pixels")
    # And the buttons take clicks there: the unpack dialog opens.
    unpack = tuple(v * scale for v in extents(find(app, "push button", "分解 StartUpRes")))
    click(unpack[0] + 16, unpack[1] + unpack[3] // 2)
    wait_for("the unpack dialog", lambda: dialogs(app))
    check(True, "a click on 分解 StartUpRes opens its dialog")
    xdotool("key", "Escape")


def case_return_key(s, args):
    """Return and Enter press the focused button, as Space does."""
    window, app = s.start_bootpane(args.program)
    picture = write_bmp(os.path.join(s.files, "night.bmp"), 10, 4)
    xdotool("windowactivate", "--sync", window)
    # 指定BMP1 has the focus on start.
    xdotool("key", "Return")
    pick_in_dialog(app, picture)
    wait_for("slot 1's label", lambda: find(app, "label", "night.bmp -> W:10 x H:4"))
    check(True, "Return on 指定BMP1 opens its dialog and the slot shows the file")
    xdotool("key", "Tab")  # to 合成 StartUpRes
    xdotool("key", "KP_Enter")
    wait_for("the pack dialog", lambda: dialogs(app))
    check(True, "Enter on 合成 StartUpRes opens its dialog")
    xdotool("key", "Escape")
    wait_for("the pack dialog to close", lambda: no_dialog(app))
    xdotool("key", "space")
    wait_for("the pack dialog again", lambda: dialogs(app))
    check(True, "Space still presses it")
    xdotool("key", "Escape")


def case_drop(s, args):
    """Files dragged from a file manager: a BMP fills the slot it is dropped
    on, a StartUpRes.dll dropped on 分解 StartUpRes is unpacked, anything else
    is refused."""
    window, app = s.start_bootpane(args.program)
    boot = write_bmp(os.path.join(s.files, "boot.bmp"), 8, 6, lambda x, y: (255, 0, 0) if x < 4 else (0, 0, 255))
    notes = os.path.join(s.files, "notes.txt")
    with open(notes, "w") as f:
        f.write("not a picture\n")

    target = centre(extents(find(app, "push button", "指定BMP3")))
    check(drag_file(args.drop_source, s, [boot], target) == "copy", "the BMP dropped on 指定BMP3 is taken")
    wait_for("slot 3's label", lambda: find(app, "label", "boot.bmp -> W:8 x H:6"))
    check(window_title(window) == "图片 - " + boot, f"the caption names the file: {window_title(window)}")

    target = centre(extents(slot_label(app, 7)))
    check(drag_file(args.drop_source, s, [boot], target) == "copy", "the BMP dropped on label 7 is taken")
    wait_for("slot 7's label", lambda: slot_label(app, 7).name == "boot.bmp -> W:8 x H:6")
    check(True, "slot 7 shows the file")

    target = centre(extents(find(app, "push button", "指定BMP4")))
    check(drag_file(args.drop_source, s, [notes], target) == "ignore", "a text file dropped on 指定BMP4 is refused")
    target = centre(extents(find(app, "push button", "合成 StartUpRes")))
    check(drag_file(args.drop_source, s, [boot], target) == "ignore", "a BMP dropped on 合成 StartUpRes is refused")
    time.sleep(0.2)
    check(slot_label(app, 4).name == "4", "slot 4 is untouched")
    check(not dialogs(app), "no dialog opened")


def case_screenshot(s, args):
    """The README's picture: the window after an unpack, slot 1 shown. The
    container is dropped on 分解 StartUpRes."""
    window, app = s.start_bootpane(args.program)
    container = os.path.join(s.files, "StartUpRes.dll")
    write_container(container, s.workdir)
    target = centre(extents(find(app, "push button", "分解 StartUpRes")))
    done = drag_file(args.drop_source, s, [container], target)
    check(done == "copy", f"the container dropped on 分解 is taken: {done}")
    close_box(app, "StartUpRes.dll文件分解完成")
    folder = os.path.join(s.workdir, "program")
    for number in range(1, 9):
        check(os.path.exists(os.path.join(folder, f"{number}.bmp")), f"{number}.bmp is beside the program")
    click(*centre(extents(slot_label(app, 1))))
    wait_for("slot 1 shown", lambda: window_title(window) == "图片 - " + os.path.join(folder, "1.bmp"))
    check(True, "label 1 shows slot 1")
    time.sleep(0.5)
    x, y, w, h = client_geometry(window)
    left, right, top, bottom = frame_extents(window)
    shot = screenshot(s.workdir, "screen.png")
    sh("convert", shot, "-crop", f"{w + left + right}x{h + top + bottom}+{x - left}+{y - top}", "+repage",
       args.screenshot)
    check(os.path.exists(args.screenshot), "screenshot: " + args.screenshot)


def rgb565(rgb):
    r, g, b = rgb
    return struct.pack("<H", ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))


def boot_picture_words(number, width=800, height=480):
    """A start-up picture for slot `number` as RGB565 words: a sky that
    shades from night blue to the slot's colour, a road to the horizon."""
    tint = [(230, 120, 40), (60, 170, 90), (200, 60, 90), (240, 200, 60),
            (80, 140, 230), (150, 90, 200), (60, 190, 190), (220, 220, 220)][number - 1]
    horizon = height * 5 // 8
    rows = []
    for y in range(height):
        if y < horizon:
            t = y / horizon
            rows.append(rgb565(tuple(int(12 + (c - 12) * t) for c in tint)) * width)
            continue
        half = 16 + (y - horizon) * (width * 3 // 8) // (height - horizon)
        line = 3 if (y // 16) % 2 == 0 else 0
        grass = rgb565((24, 70, 36)) * (width // 2 - half)
        road = rgb565((70, 70, 80)) * (half - line)
        paint = rgb565((250, 250, 250)) * line
        rows.append(grass + road + paint + paint + road + grass)
    return b"".join(rows)


def write_container(path, workdir):
    """Eight pictures in a StartUpRes.dll: a count, then per entry its kind,
    width, height, dataSize and present fields and the words."""
    out = bytearray(struct.pack("<I", 8))
    for number in range(1, 9):
        words = boot_picture_words(number)
        out += struct.pack("<IIIII", 1 + (number - 1) % 2, 800, 480, len(words), 1) + words
    with open(path, "wb") as f:
        f.write(out)


class Args:
    def __init__(self, argv):
        self.case, self.program, self.drop_source, self.workdir = [argv[1]] + [os.path.abspath(a) for a in argv[2:5]]
        self.screenshot = os.path.abspath(argv[5] if len(argv) > 5 else os.path.join(self.workdir, "window.png"))


def run_inside(argv):
    open(os.environ["WINDOW_REAL_STARTED"], "w").close()
    args = Args(argv)
    case = globals().get("case_" + args.case)
    if case is None:
        print("no case " + args.case)
        return 2
    os.makedirs(args.workdir, exist_ok=True)
    session = Session(args.workdir)
    try:
        session.start_desktop()
        case(session, args)
        return 0
    except Failure as failure:
        print("FAIL: " + str(failure))
        screenshot(args.workdir, "failure.png")
        print("screen at the failure: " + os.path.join(args.workdir, "failure.png"))
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__)
        sys.exit(2)
    if os.environ.get("WINDOW_REAL_INSIDE"):
        sys.exit(run_inside(sys.argv))
    sys.exit(run_outside(sys.argv))
