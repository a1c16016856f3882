#!/usr/bin/env python3
"""bootpane.exe under wine in a real X server, driven as a user drives it.

It starts its own Xvfb screen with a window manager (openbox), a wine prefix
of its own, and bootpane.exe copied into a folder of its own (the unpack
writes its slot files beside the program). Clicks and keys are real X events
(xdotool); what the window shows is read back by window_reader.exe (class,
text, place, size, enabled, focus of every control) and from screenshots,
which stay in WORKDIR for a person to look at.

    window_test.py BOOTPANE_EXE WINDOW_READER_EXE WORKDIR WINEPREFIX [DROP_SOURCE]

DROP_SOURCE is the Linux build's stand-in file manager (tests/drop_source.cpp),
an X program that drags files as a file manager does; without it the drops
are not tried. Exits 77 (ctest: skipped) when a tool is missing.
"""

import os
import select
import shutil
import struct
import subprocess
import sys
import time

SCREEN = (1024, 768)
# Generous: wine's first start in a prefix, and a busy machine.
TIMEOUT = 300.0

# The Linux window's controls (ui/umain.cpp, pinned by tests/ui_test.cpp),
# in its tab order, then its labels and the picture: class, text, x, y,
# width, height, from the client area's corner. A label is as wide as its
# text in the Song face (6 pixels a Latin character) and 13 high.
LAYOUT = [
    ("Button", "指定BMP1", 8, 8, 60, 25),  # btOpen
    ("Button", "合成 StartUpRes", 584, 8, 121, 25),  # btSave
    ("Button", "指定BMP2", 72, 8, 60, 25),  # BitBtn1
    ("Button", "分解 StartUpRes", 584, 40, 121, 25),  # btDecode
    ("Button", "指定BMP5", 8, 40, 60, 25),  # BitBtn2
    ("Button", "指定BMP6", 72, 40, 60, 25),  # BitBtn3
    ("Button", "指定BMP3", 136, 8, 60, 25),  # BitBtn4
    ("Button", "指定BMP7", 136, 40, 60, 25),  # BitBtn5
    ("Button", "指定BMP4", 200, 8, 60, 25),  # BitBtn6
    ("Button", "指定BMP8", 200, 40, 60, 25),  # BitBtn7
    ("Static", "1", 280, 8, 6, 13),  # Label2
    ("Static", "2", 280, 24, 6, 13),  # Label4
    ("Static", "3", 280, 40, 6, 13),  # Label6
    ("Static", "4", 280, 56, 6, 13),  # Label8
    ("Static", "5", 432, 8, 6, 13),  # Label1
    ("Static", "6", 432, 24, 6, 13),  # Label3
    ("Static", "7", 432, 40, 6, 13),  # Label5
    ("Static", "8", 432, 56, 6, 13),  # Label7
    ("TImage", "", 0, 80, 806, 486),  # Img
]
TAB_ORDER = [row[1] for row in LAYOUT if row[0] == "Button"]
CLIENT_SIZE = (806, 566)
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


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
        time.sleep(0.1)


def write_bmp(path, width, height, pixel):
    """A 24-bit bottom-up BMP; pixel(x, y) gives (r, g, b)."""
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - len(row))
    header = b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + rows)


def read_bmp(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24-bit BMP."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
    if bits != 24:
        raise Failure("%s has %d bits a pixel, not 24" % (path, bits))
    stride = (width * 3 + 3) // 4 * 4
    bottom_up = height > 0
    height = abs(height)

    def pixel(x, y):
        row = height - 1 - y if bottom_up else y
        b, g, r = data[offset + row * stride + x * 3:offset + row * stride + x * 3 + 3]
        return r, g, b

    return width, height, pixel


# The letter F, red on blue: no symmetry, so a flipped row order or swapped
# red and blue shows at once. 200 x 120, in cells of 40 x 24.
F_ROWS = ["XXXXX", "X....", "XXXX.", "X....", "X...."]


def f_pixel(x, y):
    return (255, 0, 0) if F_ROWS[y // 24][x // 40] == "X" else (0, 0, 255)


class Session:
    def __init__(self, program, reader, workdir, prefix):
        self.program, self.reader, self.workdir = program, reader, workdir
        self.env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=d")
        self.processes = []
        self.shots = 0
        self.last_source = None

    # ---- X, the window manager, wine
    def start_x(self):
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % SCREEN,
                                 "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()  # once the server takes connections
        if not number:
            raise Failure("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        self.env.pop("WAYLAND_DISPLAY", None)
        self.processes.append(subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        wait_for("openbox to manage the screen", lambda: self.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check_rc=False).find("window id") >= 0)

    def make_prefix(self):
        """The test's own wine prefix, made once. Its boxes and dialogs draw
        in Tahoma, which has no Chinese; linked to the Song face, as a
        Chinese Windows links its UI face to 宋体, they show the texts."""
        prefix = self.env["WINEPREFIX"]
        made = os.path.join(prefix, "bootpane-window-test")
        if os.path.exists(made):
            return
        shutil.rmtree(prefix, ignore_errors=True)
        os.makedirs(prefix)
        env = dict(self.env)
        env.pop("DISPLAY", None)
        quiet = dict(env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        subprocess.run(["wineboot", "-i"], **quiet)
        for face in ["Tahoma", "MS Shell Dlg", "MS Shell Dlg 2"]:
            subprocess.run(["wine", "reg", "add", r"HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink",
                            "/v", face, "/t", "REG_MULTI_SZ", "/d", "uming.ttc,AR PL UMing CN", "/f"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        open(made, "w").close()

    def start_program(self):
        folder = os.path.join(self.workdir, "program")
        os.makedirs(folder)
        self.program_copy = os.path.join(folder, "bootpane.exe")
        shutil.copy(self.program, self.program_copy)
        self.program_folder = folder
        self.processes.append(subprocess.Popen(["wine", self.program_copy], env=self.env, cwd=self.workdir,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False, timeout=TIMEOUT)
        for process in reversed(self.processes):
            process.terminate()
            process.wait()

    def run(self, command, check_rc=True):
        done = subprocess.run(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              timeout=TIMEOUT)
        if check_rc and done.returncode != 0:
            raise Failure("%s exited with %d" % (command[0], done.returncode))
        return done.stdout.decode("utf-8", "replace")

    # ---- what the window shows
    def read(self):
        """[(class, title, (x, y, w, h), [children])], the main window first;
        each child (class, text, x, y, w, h, enabled, focused, icon). None while
        there is no window."""
        done = subprocess.run(["wine", self.reader], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        if done.returncode != 0:
            return None
        tops = []
        for line in done.stdout.decode("utf-8").splitlines():
            fields = line.split("\t")
            if fields[0] == "top":
                if fields[7] != "visible":
                    return None  # the main window is still being made
                tops.append((fields[1], fields[2], tuple(map(int, fields[3:7])), []))
            elif fields[0] == "child" and tops:
                tops[-1][3].append((fields[1], fields[2], *map(int, fields[3:7]), fields[7] == "enabled",
                                    fields[8] == "focused", fields[9] == "icon"))
        return tops or None

    def main(self):
        return wait_for("the main window", lambda: (self.read() or [None])[0])

    def box(self, title):
        """The dialog or box titled `title`, once it is open."""
        def find():
            for top in self.read() or []:
                if top[0] == "#32770" and top[1] == title:
                    return top
            return None
        return wait_for("the dialog titled " + title, find)

    def no_dialog(self):
        wait_for("every dialog closed",
                 lambda: [t[0] for t in (self.read() or []) if t[0] != "tooltips_class32"] == ["TfMain"])
        return self.main()

    def label(self, slot):
        return self.main()[3][10 + slot][1]

    def focused(self):
        for top in self.read() or []:
            for child in top[3]:
                if child[7]:
                    return child
        return None

    def screenshot(self, name):
        self.shots += 1
        path = os.path.join(self.workdir, "%02d-%s.png" % (self.shots, name))
        self.run(["import", "-window", "root", path])
        print("screenshot: " + path)
        return path

    def colour(self, path, x, y):
        return self.run(["convert", path, "-format", "%[hex:u.p{" + str(x) + "," + str(y) + "}]", "info:"])[:6]

    # ---- input, as a person gives it
    def click(self, top, text):
        for child in top[3]:
            if child[1] == text:
                x = top[2][0] + child[2] + child[4] // 2
                y = top[2][1] + child[3] + child[5] // 2
                self.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])
                return
        raise Failure("no control reads " + text)

    def drag_file(self, path, top, text):
        """Drags `path` from the stand-in file manager onto the control that
        reads `text`; returns what the target did: copy or ignore."""
        # The last drag's source stays for a while, as a file manager does;
        # it goes first, so that the press lands on the new one.
        find_source = ["xdotool", "search", "--onlyvisible", "--name", "^drop source$"]
        if self.last_source:
            self.last_source.terminate()
            self.last_source.wait()
            wait_for("the last drop source to go", lambda: not self.run(find_source, check_rc=False).split())
        source = self.last_source = subprocess.Popen([self.drop_source, path], env=self.env,
                                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.processes.append(source)
        window = wait_for("the drop source's window", lambda: self.run(find_source, check_rc=False).split())
        geometry = dict(line.split("=") for line in self.run(
            ["xdotool", "getwindowgeometry", "--shell", window[0]]).split())
        x, y = int(geometry["X"]) + 60, int(geometry["Y"]) + 40
        child = next(c for c in top[3] if c[1] == text)
        to = (top[2][0] + child[2] + child[4] // 2, top[2][1] + child[3] + child[5] // 2)
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "mousedown", "1"])
        # A drag starts once the pointer moves; then it travels in a few
        # steps, as a hand would, and rests over the target before the button
        # goes up: the source sends a new position only once the target has
        # answered the last one.
        for step in range(1, 9):
            self.run(["xdotool", "mousemove", str(x + (to[0] - x) * step // 8), str(y + (to[1] - y) * step // 8)])
            time.sleep(0.05)
        for _ in range(4):
            self.run(["xdotool", "mousemove", str(to[0] + 1), str(to[1])])
            time.sleep(0.1)
            self.run(["xdotool", "mousemove", str(to[0]), str(to[1])])
        self.run(["xdotool", "mouseup", "1"])
        ready, _, _ = select.select([source.stdout], [], [], TIMEOUT)
        if not ready:
            raise Failure("the drop source never finished its drag")
        return source.stdout.readline().decode().strip()

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "50", *keys])

    def type_file_name(self, dialog_title, path):
        """Types `path` into the open dialog's name field and presses Return."""
        dialog = self.box(dialog_title)
        wait_for("the name field focused", lambda: (self.focused() or ("",))[0] == "Edit")
        self.key("End", "shift+Home", "BackSpace")
        wait_for("the name field empty", lambda: self.focused()[1] == "")
        self.run(["xdotool", "type", "--delay", "20", path])
        wait_for("the name typed", lambda: self.focused()[1] == path)
        self.key("Return")
        return dialog


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def message_of(box):
    """A box's text and whether it shows an icon."""
    texts = [c[1] for c in box[3] if c[0] == "Static" and c[1]]
    return (texts[0] if texts else ""), any(c[8] for c in box[3])


def folder_state(folder):
    """Each file's name, size and time of change."""
    return sorted((e.name, e.stat().st_size, e.stat().st_mtime_ns) for e in os.scandir(folder))


def close_box(session, title, text, icon):
    box = session.box(title)
    got_text, got_icon = message_of(box)
    check(got_text == text, "the box reads %r (it reads %r)" % (text, got_text))
    check(got_icon == icon, "the box shows %s" % ("the error icon" if icon else "no icon"))
    session.screenshot("box")
    # Clicked, as the box may open behind the drop source, which then has
    # the keyboard.
    session.click(box, "OK")
    return session.no_dialog()


# ---------------------------------------------------------------- the cases

def case_layout(s):
    main = s.main()
    check(main[1] == "Bootpane", "the title is Bootpane")
    check(main[2][2:] == CLIENT_SIZE, "the client area is %dx%d (it is %dx%d)" % (CLIENT_SIZE + main[2][2:]))
    got = [c[:6] for c in main[3]]
    for want, have in zip(LAYOUT, got + [None] * len(LAYOUT)):
        check(have == want, "control %s %r at %d,%d, %dx%d (reads %r)" % (want[0], want[1], *want[2:], have))
    check(len(got) == len(LAYOUT), "no control beside the Linux window's (%d read)" % len(got))
    check(all(c[6] for c in main[3]), "every control enabled")
    wait_for("the first button focused", lambda: s.focused() and s.focused()[1] == TAB_ORDER[0])
    shot = s.screenshot("window")
    left, top = main[2][:2]
    for what, x, y, colour in [("the panel right of the command buttons", 780, 70, "FFFFFF"),
                               ("the panel between the labels", 350, 30, "FFFFFF"),
                               ("the picture area's centre", 403, 323, "C0C0C0"),
                               ("the picture area just below the panel", 400, 81, "C0C0C0")]:
        got_colour = s.colour(shot, left + x, top + y)
        check(got_colour == colour, "%s is %s (it is %s)" % (what, colour, got_colour))


def case_hints(s):
    # The hints the Linux window gives, shown as the pointer rests on each.
    for text, hint in [("合成 StartUpRes", "将当前指定的bmp文件合成StartUpRes.dll到指定目录"),
                       ("分解 StartUpRes", "分解StartUpRes.dll到本程序目录下的1/2/3/4.bmp"),
                       ("1", "点击:显示此bmp文件")]:
        main = s.main()
        child = next(c for c in main[3] if c[1] == text)
        s.run(["xdotool", "mousemove", str(main[2][0] + child[2] + child[4] // 2),
               str(main[2][1] + child[3] + child[5] // 2)])
        wait_for("the hint of " + text, lambda: any(
            t[0] == "tooltips_class32" and t[1] == hint for t in s.read() or []))
        print("ok: %s shows the hint %s" % (text, hint))
    s.screenshot("hint")
    s.run(["xdotool", "mousemove", "1000", "700"])


def case_keys(s):
    # Tab walks the buttons in the Linux window's order and comes round again.
    for name in TAB_ORDER[1:] + TAB_ORDER[:1]:
        s.key("Tab")
        wait_for("Tab to reach " + name, lambda: s.focused() and s.focused()[1] == name)
        print("ok: Tab reaches " + name)
    # Space and Return press the focused button: its dialog opens, Escape
    # cancels it, and the slot is shown as missing.
    for key in ["space", "Return"]:
        s.key(key)
        s.box("Open")
        print("ok: %s opens 指定BMP1's dialog" % key)
        s.key("Escape")
        s.no_dialog()
        wait_for("slot 1 labelled missing", lambda: s.label(0) == "1:不存在")
        print("ok: the cancelled dialog leaves slot 1 reading 1:不存在")


def case_pack_and_unpack(s):
    source = os.path.join(s.workdir, "pictures")
    os.makedirs(source)
    slot_file = os.path.join(source, "slot.bmp")
    write_bmp(slot_file, 200, 120, f_pixel)
    s.click(s.main(), "指定BMP1")
    s.type_file_name("Open", windows_path(slot_file))
    wait_for("slot 1's label", lambda: s.label(0) == "slot.bmp -> W:200 x H:120")
    main = s.no_dialog()
    check(main[1] == "图片 - " + windows_path(slot_file), "the caption names the slot's file (%s)" % main[1])
    shot = s.screenshot("slot-1")
    # The picture centred in the 806 x 486 view below the panel: the F's
    # top-left cell red, the cell right of its stem blue.
    left, top = main[2][0] + (806 - 200) // 2, main[2][1] + 80 + (486 - 120) // 2
    check(s.colour(shot, left + 20, top + 12) == "FF0000", "the F's top-left is red on screen")
    check(s.colour(shot, left + 60, top + 36) == "0000FF", "right of the F's stem is blue on screen")
    check(s.colour(shot, left - 2, top + 12) == "C0C0C0", "left of the picture is the view's silver")

    # Pack: the dialog offers StartUpRes.dll in slot 1's folder.
    s.click(main, "合成 StartUpRes")
    dialog = s.box("Save As")
    name = [c[1] for c in dialog[3] if c[0] == "Edit"]
    check(name and name[0].lower().endswith("startupres.dll"), "the pack offers StartUpRes.dll (%r)" % name)
    container = os.path.join(s.workdir, "packed.dll")
    s.type_file_name("Save As", windows_path(container))
    close_box(s, "Bootpane", "StartUpRes.dll文件合成完成", icon=False)
    check(os.path.getsize(container) > 200 * 120 * 2, "the pack wrote %s" % container)

    # Unpack it into the program's folder: slot 1 the F again, the rest
    # without pictures.
    s.click(s.main(), "分解 StartUpRes")
    s.type_file_name("Open", windows_path(container))
    main = close_box(s, "Bootpane", "StartUpRes.dll文件分解完成", icon=False)
    unpacked = os.path.join(s.program_folder, "1.bmp")
    width, height, pixel = read_bmp(unpacked)
    check((width, height) == (200, 120), "1.bmp is 200 x 120")
    # Each colour as the container's RGB565 holds it, its low bits dropped.
    wrong = [(x, y, pixel(x, y)) for y in range(0, 120, 6) for x in range(0, 200, 10)
             if pixel(x, y) != tuple(c & m for c, m in zip(f_pixel(x, y), (0xF8, 0xFC, 0xF8)))]
    check(not wrong, "1.bmp holds the F, red on blue (differs at %s)" % wrong[:3])
    for slot in range(1, 8):
        check(not os.path.exists(os.path.join(s.program_folder, "%d.bmp" % (slot + 1))), "no %d.bmp" % (slot + 1))
    check(s.label(0) == "1.bmp -> W:200 x H:120", "slot 1 reads 1.bmp -> W:200 x H:120")
    check([s.label(i) for i in range(1, 8)] == ["%d:不存在" % (i + 1) for i in range(1, 8)],
          "slots 2 to 8 read N:不存在")
    s.screenshot("unpacked")


def case_foreign_file(s):
    folder = os.path.join(s.workdir, "foreign")
    os.makedirs(folder)
    picture = os.path.join(folder, "StartUpRes.dll")
    with open(picture, "wb") as f:
        f.write(PNG_SIGNATURE + struct.pack(">I", 13) + b"IHDR" + struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)
                + b"\0\0\0\0")
    before = [s.label(i) for i in range(8)]
    folder_before = folder_state(s.program_folder)
    s.click(s.main(), "分解 StartUpRes")
    s.type_file_name("Open", windows_path(picture))
    close_box(s, "Bootpane", "StartUpRes.dll: not a picture container: it is a PNG picture.", icon=True)
    check([s.label(i) for i in range(8)] == before, "the refused file changes no slot's label")
    check(folder_state(s.program_folder) == folder_before, "the refused file changes no slot file")


def case_long_label(s):
    # A long name shortened in its middle to the label's room (up to the
    # second column, less two pixels), its size part whole; the control's
    # text stays whole.
    long_file = os.path.join(s.workdir, "pictures", "a-picture-with-a-very-long-file-name.bmp")
    write_bmp(long_file, 200, 120, f_pixel)
    s.click(s.main(), "指定BMP2")
    s.type_file_name("Open", windows_path(long_file))
    whole = "a-picture-with-a-very-long-file-name.bmp -> W:200 x H:120"
    wait_for("slot 2's whole text", lambda: s.label(1) == whole)
    label = s.no_dialog()[3][11]
    check(label[4] == 432 - 280 - 2, "the long label takes its room, 150 pixels (it takes %d)" % label[4])
    shot = s.screenshot("long-label")
    main = s.main()
    # The last pixels of the room hold ink of the size part's "0"; right of
    # the room, up to the next column, nothing is drawn.
    x0, y0 = main[2][0] + label[2], main[2][1] + label[3]
    ink = [s.colour(shot, x0 + x, y0 + y) for x in range(label[4] - 8, label[4]) for y in range(label[5])]
    check(any(c != "FFFFFF" for c in ink), "the size part reaches the end of the room")
    gap = [s.colour(shot, x0 + x, y0 + y) for x in range(label[4], label[4] + 2) for y in range(label[5])]
    check(all(c == "FFFFFF" for c in gap), "nothing is drawn past the room")


def case_drops(s):
    if not s.drop_source:
        print("SKIPPED: the drops (no drop source given)")
        return
    # A BMP dropped on a slot's button goes down the road of a file picked
    # in its dialog.
    picture = os.path.join(s.workdir, "pictures", "dropped.bmp")
    write_bmp(picture, 200, 120, f_pixel)
    check(s.drag_file(picture, s.main(), "指定BMP3") == "copy", "the slot takes the BMP as a copy")
    wait_for("slot 3's label", lambda: s.label(2) == "dropped.bmp -> W:200 x H:120")
    print("ok: the dropped BMP fills slot 3")
    s.screenshot("dropped-on-slot-3")
    # A container dropped on 分解 StartUpRes is unpacked, whatever its name.
    container = os.path.join(s.workdir, "StartUpRes_old.dll")
    shutil.copy(os.path.join(s.workdir, "packed.dll"), container)
    os.remove(os.path.join(s.program_folder, "1.bmp"))
    check(s.drag_file(container, s.main(), "分解 StartUpRes") == "copy", "分解 StartUpRes takes the container")
    close_box(s, "Bootpane", "StartUpRes.dll文件分解完成", icon=False)
    check(os.path.exists(os.path.join(s.program_folder, "1.bmp")), "the dropped container is unpacked")
    check(s.label(2) == "3:不存在", "the unpack leaves slot 3 without a file")


CASES = [case_layout, case_hints, case_keys, case_pack_and_unpack, case_foreign_file, case_long_label, case_drops]


def main():
    if len(sys.argv) not in (5, 6):
        print(__doc__)
        sys.exit(2)
    for tool in ["Xvfb", "openbox", "xdotool", "xprop", "import", "convert", "wine", "wineboot", "wineserver"]:
        if not shutil.which(tool):
            skip(tool + " is not installed (xvfb, openbox, xdotool, x11-utils, imagemagick, wine)")
    program, reader, workdir, prefix = sys.argv[1:5]
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    session = Session(program, reader, workdir, prefix)
    session.drop_source = sys.argv[5] if len(sys.argv) == 6 and os.path.exists(sys.argv[5]) else None
    failed = False
    try:
        session.make_prefix()
        session.start_x()
        session.start_program()
        for case in CASES:
            print("== " + case.__name__)
            case(session)
    except Failure as failure:
        print("FAIL: %s" % failure)
        session.screenshot("failure")
        failed = True
    finally:
        session.stop()
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
