"""The data line of a hard copy carries the same ink in PDF as in PostScript:
both pages rendered by ghostscript at 300 dpi, the red pixels weighed. A
hairline (the thinnest line the device draws) has a third of the ink of the
0.75 point line one pixel asks for."""
import os
import subprocess
import sys
import tempfile

import numpy


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6", fields[0]
    w, h = int(fields[1]), int(fields[2])
    return numpy.frombuffer(data, dtype=numpy.uint8, count=w * h * 3, offset=at + 1).reshape(h, w, 3).astype(float)


def red_ink(page):
    """The red line's ink: how far each reddish pixel's green falls from white."""
    r, g, b = page[..., 0], page[..., 1], page[..., 2]
    reddish = (r > g + 30) & (r > b + 30)
    return float(((255 - g) / 255)[reddish].sum())


def main():
    dump = sys.argv[1]
    with tempfile.TemporaryDirectory() as d:
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run([dump, d], check=True, env=env)
        ink = {}
        for name in ("line.ps", "line.pdf"):
            out = os.path.join(d, name + ".ppm")
            subprocess.run(["gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=ppmraw", "-r300",
                            "-o", out, os.path.join(d, name)], check=True)
            ink[name] = red_ink(read_ppm(out))
    ratio = ink["line.pdf"] / ink["line.ps"]
    print(f"red ink at 300 dpi: PostScript {ink['line.ps']:.0f}, PDF {ink['line.pdf']:.0f}, ratio {ratio:.3f}")
    if ink["line.ps"] < 1000:
        print("the PostScript page shows no data line", file=sys.stderr)
        return 1
    if not 0.8 <= ratio <= 1.25:
        print("the PDF data line does not carry the PostScript line's ink", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
