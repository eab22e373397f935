"""Checks the start screen that vexmira_start_shot wrote: a window-sized PNG
whose pixels hold the screen background, the text colour of the titles and
the grey of their shadow (the default colours of the settings).

    python3 start_picture_check.py start.png
"""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG file"
    pos, chunks = 8, {}
    idat = b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            chunks["IHDR"] = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    w, h, depth, colour_type, _, _, interlace = chunks["IHDR"]
    assert depth == 8 and colour_type in (2, 6) and interlace == 0, chunks["IHDR"]
    bpp = 3 if colour_type == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    i = 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def main():
    w, h, bpp, rows = pixels(sys.argv[1])
    count = {}
    for r in rows:
        for x in range(0, w * bpp, bpp):
            px = r[x:x + 3]
            count[px] = count.get(px, 0) + 1
    background, text, shadow = bytes((166, 202, 240)), bytes((0, 0, 255)), bytes((150, 150, 150))
    problems = []
    if w < 200 or h < 150:
        problems.append(f"picture of {w} x {h} pixels")
    if count.get(background, 0) < w * h // 2:
        problems.append("the screen background does not fill the window")
    if count.get(text, 0) < 500:
        problems.append("no text in the title colour")
    if count.get(shadow, 0) < 50:
        problems.append("no grey shadow")
    if problems:
        sys.exit("start screen: " + "; ".join(problems))
    print(f"start screen {w} x {h}: background, titles and shadow present")


if __name__ == "__main__":
    main()
