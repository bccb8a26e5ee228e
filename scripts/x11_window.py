#!/usr/bin/python3
"""Finds a program's top-level window on an X display, saves a screenshot of it as PNG and asks it to
close the way a window manager's close box does (WM_DELETE_WINDOW).

usage: x11_window.py TITLE_PART SCREENSHOT.png [TIMEOUT_SECONDS]
Exits 0 once the request is sent, 1 when no such window appears in time."""
import struct
import sys
import time
import zlib

from Xlib import X, Xatom, display, protocol


def title_of(d, w):
    name = w.get_full_property(d.intern_atom('_NET_WM_NAME'), d.intern_atom('UTF8_STRING'))
    return name.value.decode('utf-8', 'replace') if name else (w.get_wm_name() or '')


def find(d, part):
    stack = [d.screen().root]
    while stack:
        w = stack.pop()
        try:
            title = title_of(d, w)
            attrs = w.get_attributes()
            if part in str(title) and attrs.map_state == X.IsViewable:
                return w
            stack.extend(w.query_tree().children)
        except Exception:  # windows come and go while we look
            continue
    return None


def save_png(d, w, path):
    geo = w.get_geometry()
    raw = w.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF).data
    rows = []
    for y in range(geo.height):
        row = raw[y * geo.width * 4:(y + 1) * geo.width * 4]
        # BGRX on a 24-bit visual
        rgb = bytearray()
        for x in range(geo.width):
            b, g, r = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            rgb += bytes((r, g, b))
        rows.append(b'\x00' + bytes(rgb))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', geo.width, geo.height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(b''.join(rows), 6)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)
    return geo.width, geo.height


def main():
    part, shot = sys.argv[1], sys.argv[2]
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    d = display.Display()
    deadline = time.time() + timeout
    w = None
    while time.time() < deadline and w is None:
        w = find(d, part)
        if w is None:
            time.sleep(0.2)
    if w is None:
        print('x11_window: no window titled "%s" appeared' % part, file=sys.stderr)
        return 1
    time.sleep(1.0)  # let the first paint land
    width, height = save_png(d, w, shot)
    print('x11_window: %dx%d window saved to %s' % (width, height, shot))
    protocols = d.intern_atom('WM_PROTOCOLS')
    delete = d.intern_atom('WM_DELETE_WINDOW')
    event = protocol.event.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event)
    d.flush()
    return 0


if __name__ == '__main__':
    sys.exit(main())
