#!/usr/bin/python3
"""Checks a program's main window as a window manager shows it: the title reads exactly TITLE (nothing
appended) and the whole frame, title bar included, lies on the screen. Saves a screenshot of the
screen as PNG.

usage: window_frame.py TITLE SCREENSHOT.png [TIMEOUT_SECONDS]
Exits 0 when both hold, 1 otherwise."""
import os
import sys
import time

from Xlib import X, display

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from x11_window import save_png, title_of  # noqa: E402  (beside this script)


def client_windows(d):
    root = d.screen().root
    prop = root.get_full_property(d.intern_atom('_NET_CLIENT_LIST'), X.AnyPropertyType)
    return [d.create_resource_object('window', wid) for wid in (prop.value if prop else [])]


def frame_extents(d, w):
    prop = w.get_full_property(d.intern_atom('_NET_FRAME_EXTENTS'), X.AnyPropertyType)
    return list(prop.value) if prop else None  # left, right, top, bottom


def main():
    title, shot = sys.argv[1], sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    d = display.Display()
    deadline = time.time() + timeout
    found = None
    while time.time() < deadline:
        for w in client_windows(d):
            try:
                t = title_of(d, w)
                extents = frame_extents(d, w)
            except Exception:  # windows come and go while we look
                continue
            if t.startswith('KVIZOR') and extents:
                found = (w, t, extents)
        # The frame is moved once the window manager has framed the window: give it that moment.
        if found:
            time.sleep(1.0)
            w = found[0]
            found = (w, title_of(d, w), frame_extents(d, w))
            break
        time.sleep(0.2)
    if not found:
        print('window_frame: no framed KVIZOR window appeared', file=sys.stderr)
        return 1
    w, t, (left, right, top, bottom) = found
    save_png(d, d.screen().root, shot)
    geo = w.get_geometry()
    at = w.translate_coords(d.screen().root, 0, 0)
    x, y = -at.x, -at.y  # the client's top left corner on the screen
    screen = d.screen()
    frame = (x - left, y - top, x + geo.width + right, y + geo.height + bottom)
    ok = True
    if t != title:
        print('window_frame: the title reads "%s", not "%s"' % (t, title), file=sys.stderr)
        ok = False
    if frame[0] < 0 or frame[1] < 0 or frame[2] > screen.width_in_pixels or frame[3] > screen.height_in_pixels:
        print('window_frame: the frame %s is not on the %dx%d screen' % (frame, screen.width_in_pixels,
                                                                          screen.height_in_pixels), file=sys.stderr)
        ok = False
    print('window_frame: "%s", frame at %d,%d' % (t, frame[0], frame[1]))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
