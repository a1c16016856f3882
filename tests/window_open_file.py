#!/usr/bin/env python3
"""`bootpane FILE` in a real X server: the way a file manager opens a
StartUpRes.dll with Bootpane (the desktop entry's Exec=bootpane %f).

Each case runs in an X server of its own under openbox, with the program
copied into a folder of its own, as window_real_input.py runs its cases, and
reads the window over AT-SPI.

    window_open_file.py CASE BOOTPANE BOOTPANE_CLI WORKDIR [SCREENSHOT]

CASE is one of the functions named case_* below. Exits 77 (ctest: skipped)
when a tool is missing.
"""

import filecmp
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_real_input as real_input  # noqa: E402  (found beside this file)

SLOT_FILES = [f"{number}.bmp" for number in range(1, 9)]


def start_with_file(s, program, file):
    """Starts a copy of the program in WORKDIR/program/ as `bootpane FILE`
    and returns its accessible application and the program's folder."""
    folder = os.path.join(s.workdir, "program")
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "bootpane")
    shutil.copy2(program, copy)
    env = dict(os.environ, QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    s.bootpane = s.start([copy, file], env=env)
    app = real_input.wait_for("Bootpane on the accessibility bus", lambda: real_input.accessible_app("Bootpane"))
    real_input.wait_for("the panel's controls", lambda: real_input.find(app, "push button", "分解 StartUpRes"))
    return app, folder


def main_window_shown(s):
    """The program's main window, where it is mapped: the unpack ran after
    the show. Its boxes have its pid and title too, so it is told from them
    by its size: the panel alone is wider than any box."""
    found = real_input.sh("xdotool", "search", "--onlyvisible", "--pid", str(s.bootpane.pid)).stdout.split()
    titled = [w for w in found if real_input.window_title(w) == "Bootpane" or real_input.window_title(w).startswith("图片 - ")]
    return [w for w in titled if real_input.client_geometry(w)[2] >= 700]


def keep_screenshot(s, args):
    real_input.time.sleep(0.5)
    shot = real_input.screenshot(s.workdir, "screen.png")
    window = real_input.wait_for("the main window", lambda: main_window_shown(s))[0]
    cx, cy, w, h = real_input.client_geometry(window)
    left, right, top, bottom = real_input.frame_extents(window) or (0, 0, 0, 0)
    real_input.sh("convert", shot, "-crop", f"{w + left + right}x{h + top + bottom}+{cx - left}+{cy - top}",
                  "+repage", args.screenshot)
    real_input.check(os.path.exists(args.screenshot), "screenshot: " + args.screenshot)


def case_container(s, args):
    """A good container: the window opens, unpacks it into its slot folder,
    says so in the unpack's own box, and shows the last slot it wrote; the slot files are
    those bootpane-cli's unpack writes from the same file."""
    container = os.path.join(s.files, "StartUpRes.dll")
    real_input.write_container(container, s.workdir)
    app, folder = start_with_file(s, args.program, container)
    real_input.close_box(app, "StartUpRes.dll文件分解完成")
    real_input.wait_for("the main window on screen", lambda: main_window_shown(s))
    real_input.check(True, "the main window is on screen")
    reference = os.path.join(s.workdir, "by-cli")
    os.makedirs(reference)
    done = subprocess.run([args.cli, "unpack", "-q", "-C", reference, container], capture_output=True, text=True)
    real_input.check(done.returncode == 0, f"bootpane-cli unpacks the same file: {done.stderr.strip()}")
    for name in SLOT_FILES:
        real_input.check(filecmp.cmp(os.path.join(folder, name), os.path.join(reference, name), shallow=False),
                f"{name} beside the program is bootpane-cli's {name}")
    for number in range(1, 9):
        label = real_input.slot_label(app, number).name
        real_input.check(label == f"{number}.bmp -> W:800 x H:480", f"label {number} reads {label}")
    title = real_input.window_title(real_input.wait_for("the main window", lambda: main_window_shown(s))[0])
    real_input.check(title == "图片 - " + os.path.join(folder, "8.bmp"), f"the caption names slot 8's file: {title}")
    real_input.check(real_input.no_dialog(app), "no box is left open")
    keep_screenshot(s, args)


def case_foreign_file(s, args):
    """A PNG named StartUpRes.dll: the window's error box names it for what it
    is, the slot files are as they were, and the window carries on."""
    foreign = os.path.join(s.files, "StartUpRes.dll")
    with open(foreign, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 8)
    folder = os.path.join(s.workdir, "program")
    os.makedirs(folder)
    earlier = {}
    for number in (1, 2, 5):
        path = real_input.write_bmp(os.path.join(folder, f"{number}.bmp"), 4 + number, 3)
        earlier[path] = open(path, "rb").read()
    app, _ = start_with_file(s, args.program, foreign)
    text = "StartUpRes.dll: not a picture container: it is a PNG picture."
    real_input.wait_for(f'the error box "{text}"', lambda: real_input.text_in_dialogs(app, text))
    box = next(d for d in real_input.dialogs(app) if any(n.name == text for n in real_input.walk(d)))
    real_input.check(box.getRoleName() == "alert" and box.name == "Bootpane", f"it is the error box: {box.getRoleName()} "
            f"titled {box.name}")
    real_input.wait_for("the main window on screen behind it", lambda: main_window_shown(s))
    real_input.check(True, "the main window is on screen behind it")
    real_input.time.sleep(0.3)
    print("screen with the box: " + real_input.screenshot(s.workdir, "error_box.png"))
    real_input.close_box(app, text)
    for path, data in earlier.items():
        real_input.check(open(path, "rb").read() == data, f"{os.path.basename(path)} is as it was")
    left = sorted(n for n in os.listdir(folder) if n.endswith(".bmp"))
    real_input.check(left == ["1.bmp", "2.bmp", "5.bmp"], f"no slot file was made or removed: {left}")
    real_input.check(real_input.slot_label(app, 1).name == "1", "label 1 is untouched")
    real_input.check(s.bootpane.poll() is None, "the window carries on")
    # And it still works as ever: 分解 StartUpRes opens its dialog.
    real_input.click(*real_input.centre(real_input.extents(real_input.find(app, "push button", "分解 StartUpRes"))))
    real_input.wait_for("the unpack dialog", lambda: real_input.dialogs(app))
    real_input.check(True, "分解 StartUpRes opens its dialog afterwards")
    real_input.xdotool("key", "Escape")


class Args:
    def __init__(self, argv):
        self.case, self.program, self.cli, self.workdir = [argv[1]] + [os.path.abspath(a) for a in argv[2:5]]
        self.drop_source = None
        self.screenshot = os.path.abspath(argv[5] if len(argv) > 5 else os.path.join(self.workdir, "window.png"))


if __name__ == "__main__":
    if len(sys.argv) < 5:
        print(__doc__)
        sys.exit(2)
    # window_real_input's own start-up, X server and session, for this
    # file's cases: it starts the file it is told is its own inside X, and
    # looks a case up among its globals there.
    real_input.__file__ = os.path.abspath(__file__)
    real_input.Args = Args
    for name, value in list(globals().items()):
        if name.startswith("case_"):
            setattr(real_input, name, value)
    sys.exit(real_input.run_inside(sys.argv) if os.environ.get("WINDOW_REAL_INSIDE") else real_input.run_outside(sys.argv))
