#!/usr/bin/env python3
"""Draws the ten small GIF images of the results page.

They are decorations only (the page reads well without them): a frame made
of four corners and four rules, the Quillory logo and the "answer" badge.
The output is deterministic; run it again after changing a drawing:

    python3 resources/make/make_images.py resources/tree/Quillory/res
"""

import math
import os
import sys

# Palette: index 0 is transparent. Colours match templatebegin.html.
PAGE = (0xEE, 0xF2, 0xF6)
ACCENT = (0x2F, 0x5D, 0x8A)
ACCENT_LIGHT = (0x9D, 0xB8, 0xD3)
WHITE = (0xFF, 0xFF, 0xFF)
INK = (0x1F, 0x2A, 0x36)
GOLD = (0xD9, 0x9A, 0x1E)
PALETTE = [PAGE, ACCENT, ACCENT_LIGHT, WHITE, INK, GOLD, PAGE, PAGE]
T, A, L, W, K, G = 0, 1, 2, 3, 4, 5

FRAME = 12  # corner size and rule depth, in pixels
BORDER = 3  # thickness of the frame's line


def lzw_encode(pixels, min_code_size):
    """GIF's variable-length LZW, with a clear code whenever the table fills."""
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bits = 0
    nbits = 0

    def emit(code, size):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, size = reset()
    emit(clear, size)

    def emit_code(code):
        # As a decoder sees it: once the next free code no longer fits, every
        # later code (the end code included) is one bit wider.
        nonlocal size
        emit(code, size)
        if next_code >= (1 << size) and size < 12:
            size += 1

    current = ()
    for p in pixels:
        candidate = current + (p,)
        if candidate in table:
            current = candidate
            continue
        emit_code(table[current])
        if next_code < 4095:
            table[candidate] = next_code
            next_code += 1
        else:
            emit(clear, size)
            table, next_code, size = reset()
        current = (p,)
    if current:
        emit_code(table[current])
    emit(end, size)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def gif(width, height, rows):
    pixels = [p for row in rows for p in row]
    assert len(pixels) == width * height
    data = bytearray(b"GIF89a")
    data += width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0xF2, 0, 0])  # global table of 8 colours
    for colour in PALETTE:
        data += bytes(colour)
    # Graphic control extension: colour 0 is transparent.
    data += bytes([0x21, 0xF9, 4, 0x01, 0, 0, 0, 0])
    data += bytes([0x2C, 0, 0, 0, 0]) + width.to_bytes(2, "little") + height.to_bytes(2, "little")
    data += bytes([0])
    min_code_size = 3
    data += bytes([min_code_size])
    encoded = lzw_encode(pixels, min_code_size)
    for i in range(0, len(encoded), 255):
        chunk = encoded[i:i + 255]
        data += bytes([len(chunk)]) + chunk
    data += bytes([0, 0x3B])
    return bytes(data)


def corner(flip_x, flip_y):
    """Upper-left corner of the frame, mirrored as asked: outside the arc
    transparent, the arc in the accent colour, inside white."""
    rows = []
    for y in range(FRAME):
        row = []
        for x in range(FRAME):
            # Distance from the arc's centre at the inner corner.
            dx = FRAME - 0.5 - x
            dy = FRAME - 0.5 - y
            d = math.hypot(dx, dy)
            if d > FRAME:
                row.append(T)
            elif d > FRAME - BORDER:
                row.append(A)
            elif d > FRAME - BORDER - 1:
                row.append(L)
            else:
                row.append(W)
        if flip_x:
            row.reverse()
        rows.append(row)
    if flip_y:
        rows.reverse()
    return gif(FRAME, FRAME, rows)


def rule(horizontal, flip):
    """One tile of a straight side: the accent line on the outside, white
    inside. Horizontal rules repeat along x, vertical ones along y."""
    line = [A] * BORDER + [L] + [W] * (FRAME - BORDER - 1)
    if flip:
        line.reverse()
    if horizontal:
        return gif(4, FRAME, [[c] * 4 for c in line])
    return gif(FRAME, 4, [line[:] for _ in range(4)])


def logo():
    """A quill over a round accent disc, 32 by 32."""
    size = 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x + 0.5 - 16, y + 0.5 - 16
            d = math.hypot(cx, cy)
            colour = T
            if d <= 15:
                colour = A
            if 13 <= d <= 15 and cy > 0:
                colour = L
            # The quill: a white feather along the diagonal from the lower
            # left to the upper right, with a gold nib.
            u = (cx - cy) / math.sqrt(2)  # along the quill
            v = (cx + cy) / math.sqrt(2)  # across it
            if -11 <= u <= 11:
                half = 3.2 * math.cos((u / 11) * math.pi / 2) if u > -7 else 0.9
                if abs(v) <= half:
                    colour = W
                if abs(v) <= 0.6 and u > -7:
                    colour = L
            if -12.5 <= u < -9 and abs(v) <= 0.9:
                colour = G
            row.append(colour)
        rows.append(row)
    return gif(size, size, rows)


def answer_badge():
    """A gold disc with a white tick, 16 by 16: marks the answers."""
    size = 16
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            cx, cy = x + 0.5 - 8, y + 0.5 - 8
            colour = G if math.hypot(cx, cy) <= 7.5 else T
            # The tick: a short stroke down to (−1, 3) and a long one up to (4, −3).
            for (x0, y0, x1, y1) in ((-4, 0, -1, 3), (-1, 3, 4, -3)):
                px, py = cx, cy
                vx, vy = x1 - x0, y1 - y0
                t = max(0.0, min(1.0, ((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy)))
                if math.hypot(px - (x0 + t * vx), py - (y0 + t * vy)) <= 1.1:
                    colour = W
            row.append(colour)
        rows.append(row)
    return gif(size, size, rows)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    images = {
        "answer_quillory.gif": answer_badge(),
        "corner_ul.gif": corner(False, False),
        "corner_ur.gif": corner(True, False),
        "corner_ll.gif": corner(False, True),
        "corner_lr.gif": corner(True, True),
        "rule_top.gif": rule(True, False),
        "rule_bottom.gif": rule(True, True),
        "rule_left.gif": rule(False, False),
        "rule_right.gif": rule(False, True),
        "quillory_logo.gif": logo(),
    }
    os.makedirs(folder, exist_ok=True)
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
