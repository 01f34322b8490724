"""Turning, zooming and panning as a user's hand does it, measured from outside
the program on an X server: XTest moves the pointer with the left button held
(a turn) or the middle one (a pan), or turns the wheel (button 4, a notch a
click), a second connection grabs the view's picture through MIT-SHM as fast
as it can, and each grab is compared with the complete pictures of the
gesture's positions (from graph3d_turn_pictures). Python's standard library
only (ctypes).

  measure_turn.py PICTURES_TOOL IMAGE_X IMAGE_Y [DRAGS [FORMULA]]

IMAGE_X, IMAGE_Y: the screen position of the view's raster pixel (0, 0). Runs
each gesture DRAGS times: turning drags across 360 raster pixels (60 Hz: 2 px
every 16.7 ms; 120 Hz: 1 px every 8.3 ms), a panning drag the same way at
60 Hz, and a burst of 60 wheel notches at 60 a second (30 in, 30 out); and prints the share of
grabs that show a complete picture, the different complete pictures a
second, and the time from the last event to the final position's picture on
screen. Escape puts each gesture's start back for the next.
"""
import ctypes
import ctypes.util
import os
import statistics
import subprocess
import sys
import threading
import time
import zlib

# What the view window shows of the 600 x 500 raster: all but its last column
# and row (the raster sits one pixel in from the client area's corner).
WIDTH, HEIGHT = 599, 499
ZPIXMAP = 2
IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
xext = ctypes.CDLL(ctypes.util.find_library("Xext"))
libc = ctypes.CDLL(None, use_errno=True)


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ShmInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("readOnly", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
for name in ("XDefaultRootWindow", "XDefaultVisual"):
    getattr(x11, name).restype = ctypes.c_void_p if name == "XDefaultVisual" else ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
XK_ESCAPE = 0xFF1B
xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_void_p,
                                 ctypes.POINTER(ShmInfo), ctypes.c_uint, ctypes.c_uint]
xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmInfo)]
xext.XShmDetach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmInfo)]
xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int,
                              ctypes.c_ulong]
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.restype = ctypes.c_void_p
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmdt.argtypes = [ctypes.c_void_p]
libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]


class Grabber:
    """Grabs WIDTH x HEIGHT at (x, y) of the root window through MIT-SHM."""

    def __init__(self, x, y):
        self.display = x11.XOpenDisplay(None)
        if not self.display or not xext.XShmQueryExtension(self.display):
            raise RuntimeError("no X display with MIT-SHM")
        self.root = x11.XDefaultRootWindow(self.display)
        self.x, self.y = x, y
        self.info = ShmInfo()
        self.image = xext.XShmCreateImage(self.display, x11.XDefaultVisual(self.display, 0),
                                          x11.XDefaultDepth(self.display, 0), ZPIXMAP, None,
                                          ctypes.byref(self.info), WIDTH, HEIGHT)
        size = self.image.contents.bytes_per_line * HEIGHT
        self.info.shmid = libc.shmget(IPC_PRIVATE, size, IPC_CREAT | 0o600)
        self.info.shmaddr = libc.shmat(self.info.shmid, None, 0)
        self.image.contents.data = self.info.shmaddr
        self.info.readOnly = 0
        xext.XShmAttach(self.display, ctypes.byref(self.info))
        x11.XSync(self.display, 0)
        libc.shmctl(self.info.shmid, IPC_RMID, None)  # gone once both sides let go
        self.size = size

    def crc(self):
        """The CRC-32 of the grab's RGB bytes, row by row (32-bit BGRX pixels)."""
        xext.XShmGetImage(self.display, self.root, self.image, self.x, self.y, 0xFFFFFFFF)
        bgrx = ctypes.string_at(self.info.shmaddr, self.size)
        rgb = bytearray(WIDTH * HEIGHT * 3)
        rgb[0::3] = bgrx[2::4]
        rgb[1::3] = bgrx[1::4]
        rgb[2::3] = bgrx[0::4]
        return zlib.crc32(rgb)

    def close(self):
        xext.XShmDetach(self.display, ctypes.byref(self.info))
        libc.shmdt(self.info.shmaddr)


def gesture(pointer, x, y, button, step, interval, moves):
    """Presses button at (x, y) and moves step px right every interval s, or
    with button 4 (the wheel) turns the wheel a notch up every interval s with
    the pointer at (x, y), the second half of the moves down (button 5); then
    Escape puts the start back (each gesture starts from the same picture) and
    the button is released. Returns each event's time."""
    times = []
    xtst.XTestFakeMotionEvent(pointer, -1, x, y, 0)
    if button != 4:
        xtst.XTestFakeButtonEvent(pointer, button, 1, 0)
    x11.XFlush(pointer)
    next_at = time.perf_counter() + interval
    for i in range(1, moves + 1):
        while time.perf_counter() < next_at:
            time.sleep(min(0.001, max(0, next_at - time.perf_counter())))
        if button == 4:
            wheel = 4 if i <= moves // 2 else 5
            xtst.XTestFakeButtonEvent(pointer, wheel, 1, 0)
            xtst.XTestFakeButtonEvent(pointer, wheel, 0, 0)
        else:
            xtst.XTestFakeMotionEvent(pointer, -1, x + i * step, y, 0)
        x11.XFlush(pointer)
        times.append(time.perf_counter())
        next_at += interval
    time.sleep(0.3)
    escape = x11.XKeysymToKeycode(pointer, XK_ESCAPE)
    xtst.XTestFakeKeyEvent(pointer, escape, 1, 0)
    xtst.XTestFakeKeyEvent(pointer, escape, 0, 0)
    if button != 4:
        xtst.XTestFakeButtonEvent(pointer, button, 0, 0)
    xtst.XTestFakeMotionEvent(pointer, -1, x, y, 0)  # back for the next
    x11.XFlush(pointer)
    time.sleep(0.5)  # a wheel's burst is over, and the start drawn
    return times


def measure(pictures_of, grabber, pointer, x, y, button, step, interval, moves):
    pictures = set(pictures_of.values())
    grabs = []
    done = threading.Event()

    def grab_loop():
        while not done.is_set():
            crc = grabber.crc()
            grabs.append((time.perf_counter(), crc))

    thread = threading.Thread(target=grab_loop)
    thread.start()
    times = gesture(pointer, x, y, button, step, interval, moves)
    done.set()
    thread.join()
    during = [(t, c) for t, c in grabs if times[0] <= t <= times[-1]]
    whole = [(t, c) for t, c in during if c in pictures]
    final = pictures_of[moves if button == 4 else step * moves]
    shown_final = [t for t, c in grabs if t >= times[-1] and c == final]
    seconds = times[-1] - times[0]
    return (100 * len(whole) / max(1, len(during)), len({c for _, c in whole}) / seconds,
            1000 * (shown_final[0] - times[-1]) if shown_final else float("inf"), len(during) / seconds)


def pictures(tool, mode, last, formula):
    lines = subprocess.run([tool, *mode, str(last), str(WIDTH), str(HEIGHT), *formula], capture_output=True,
                           text=True, check=True).stdout.split("\n")
    return {int(a): int(c, 16) for a, c in (line.split() for line in lines if line)}


def main():
    tool, image_x, image_y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    drags = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    formula = sys.argv[5:6]  # the surface the program draws, when not the default
    grabber = Grabber(image_x, image_y)
    pointer = x11.XOpenDisplay(None)
    start_x, start_y = image_x + 100, image_y + 250
    turns = pictures(tool, [], 360, formula)
    # The wheel over the surface's peak, at raster point (300, 125), 30
    # notches in and 30 out; a pan from (100, 250).
    wheel_x, wheel_y = 300, 125
    zooms = pictures(tool, ["--zoom", f"{wheel_x},{wheel_y}"], 60, formula)
    pans = pictures(tool, ["--pan"], 360, formula)
    print(f"load average {os.getloadavg()[0]:.1f}")
    for label, of, x, y, button, step, interval, moves in (
            ("turn, 60 Hz, 2 px a move", turns, start_x, start_y, 1, 2, 1 / 60, 180),
            ("turn, 120 Hz, 1 px a move", turns, start_x, start_y, 1, 1, 1 / 120, 360),
            ("pan (middle button), 60 Hz, 2 px a move", pans, start_x, start_y, 2, 2, 1 / 60, 180),
            ("zoom (wheel), 60 notches a second", zooms, image_x + wheel_x, image_y + wheel_y, 4, 0, 1 / 60, 60)):
        results = [measure(of, grabber, pointer, x, y, button, step, interval, moves) for _ in range(drags)]
        share, rate, latency, grab_rate = (statistics.median(r[k] for r in results) for k in range(4))
        print(f"{label}: {share:.1f} % of grabs whole, {rate:.0f} different whole pictures a second, "
              f"final picture {latency:.1f} ms after the last event (medians of {drags}; "
              f"{grab_rate:.0f} grabs a second)")
    grabber.close()


if __name__ == "__main__":
    main()
