"""The plotter's PostScript, HP-GL and bitmap exports read by the tools of
their kind: Ghostscript runs every PostScript file (nullpage), measures the
frame alone in both orientations (bbox), renders the plot on a forced letter
page (png16m) whose pixels are looked at, and lists the texts it shows
(txtwrite); hp2xx turns the HP-GL file into SVG whose polylines are mapped back
to plotter units; ImageMagick's identify gives the bitmap's size, and compare
the bitmap against the Qt raster of the same plot when the demo tool's files
are given. A missing tool fails. Files written by vexmira_tests
(graphics.FilesForTheOracles)."""
import os
import re
import subprocess
import sys
import tempfile

tests, out_dir = sys.argv[1], sys.argv[2]
shot_dir = sys.argv[3] if len(sys.argv) > 3 else None
# A folder of this check's own (with or without the demo tool's files): the
# case run alone, or by the other check at the same time, writes elsewhere.
d = os.path.join(out_dir, "graphics_with_shots" if shot_dir else "graphics_alone")
subprocess.run([tests, "--gtest_filter=graphics.FilesForTheOracles"], check=True, stdout=subprocess.DEVNULL,
               env=dict(os.environ, VEXMIRA_GRAPHICS_DIR=d))
failed = []


def check(ok, what):
    if not ok:
        failed.append(what)
        print("FAILED:", what)


def gs(args, f):
    return subprocess.run(["gs", "-dSAFER", "-dBATCH", "-dNOPAUSE"] + args + [f], capture_output=True, text=True,
                          errors="replace")


# Every file runs to its end; the bold fonts are ones Ghostscript has.
for name in ["portrait.EPS", "landscape.EPS", "backslash.EPS", "frame_portrait.EPS", "frame_landscape.EPS"]:
    r = gs(["-sDEVICE=nullpage"], os.path.join(d, name))
    check(r.returncode == 0, f"gs nullpage {name}: {r.returncode} {r.stdout[-300:]} {r.stderr[-300:]}")
    check("Times-Roman-Bold" not in r.stdout + r.stderr, f"{name}: a font substituted: {r.stdout[-300:]}")

# The frame alone: 130..557 x 456..732 in portrait, turned in landscape
# ((x, y) -> (612 - y, x)) for 157..710 x 92..520; the line is 2 points wide.
for name, box in [("frame_portrait.EPS", (130, 456, 557, 732)), ("frame_landscape.EPS", (612 - 520, 157, 612 - 92, 710))]:
    r = gs(["-sDEVICE=bbox"], os.path.join(d, name))
    m = re.search(r"%%HiResBoundingBox: ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)", r.stderr)
    check(m is not None, f"bbox {name}: {r.stderr[-300:]}")
    if m:
        got = [float(v) for v in m.groups()]
        want = [box[0] - 1, box[1] - 1, box[2] + 1, box[3] + 1]
        check(all(abs(a - b) < 0.6 for a, b in zip(got, want)), f"bbox {name}: {got}, expected {want}")

# Pixels of the portrait plot at 72 dpi on a forced letter page: the plot
# background inside the frame, the frame's blue on its left side, the red
# curve somewhere in the frame.
with tempfile.TemporaryDirectory() as t:
    png = os.path.join(t, "p.png")
    r = gs(["-sDEVICE=png16m", "-r72", "-dDEVICEWIDTHPOINTS=612", "-dDEVICEHEIGHTPOINTS=792", "-dFIXEDMEDIA",
            "-sOutputFile=" + png], os.path.join(d, "portrait.EPS"))
    check(r.returncode == 0, f"gs png16m: {r.stderr[-300:]}")
    if r.returncode == 0:
        def pixel(x, y):
            v = subprocess.run(["identify", "-format", f"%[pixel:p{{{x},{y}}}]", png], capture_output=True,
                               text=True, check=True).stdout
            return v

        def rgb(v):
            m = re.search(r"\((\d+),(\d+),(\d+)", v)
            if m:
                return tuple(int(c) for c in m.groups())
            named = {"white": (255, 255, 255), "blue": (0, 0, 255), "red": (255, 0, 0), "black": (0, 0, 0)}
            return named.get(v.strip(), v)

        # Colours go through two decimals: 200 comes back as 199.
        inside = rgb(pixel(130 + 427 // 4, 792 - 700))
        check(isinstance(inside, tuple) and max(abs(a - b) for a, b in zip(inside, (255, 255, 200))) <= 2,
              f"plot background inside the frame: {inside}")
        top = rgb(pixel(200, 792 - 732))
        check(top == (0, 0, 255), f"frame colour on its top side: {top}")
        outside = rgb(pixel(20, 792 - 200))
        check(outside == (255, 255, 255), f"below the half page: {outside}")
        beside = rgb(pixel(20, 792 - 600))
        check(beside == (255, 255, 255), f"beside the frame, on white paper: {beside}")
        reds = subprocess.run(["convert", png, "-crop", "427x276+130+60", "-fill", "black", "+opaque", "rgb(255,0,0)",
                               "-format", "%[fx:mean*w*h]", "info:"], capture_output=True, text=True)
        check(reds.returncode == 0 and float(reds.stdout or 0) > 100, f"red curve pixels: {reds.stdout} {reds.stderr}")

# The texts Ghostscript shows: the title, the X legend's theta and degree
# sign, the merged reflection labels.
r = gs(["-sDEVICE=txtwrite", "-dTextFormat=3", "-sOutputFile=-", "-q"], os.path.join(d, "portrait.EPS"))
text = r.stdout
check("Silicon" in text, f"title in txtwrite: {text[:400]}")
check("(2 0 0)" in text.replace("\n", "") or "(2 0 0)" in text, f"first label: {text[:600]}")
flat = re.sub(r"\s+", " ", text)
check("(3 0 0) (4 0 0)" in flat or "(3 0 0)(4 0 0)" in flat.replace(" (", "("), f"merged labels: {flat[:600]}")
r = gs(["-sDEVICE=txtwrite", "-dTextFormat=0", "-sOutputFile=-", "-q"], os.path.join(d, "portrait.EPS"))
check(re.search(r'font="Symbol"[^>]*>\s*<char[^>]*/>\s*<char[^>]*c="&#x3b8;"', r.stdout) is not None,
      "theta from the Symbol font")
check('font="Times-BoldItalic"' in r.stdout and 'font="Times-Bold"' in r.stdout, "bold and bold italic fonts")
check("2 \u03b8  (\u00ba)" in text, f"X legend with theta and the ordinal sign: {text[-200:]}")

# HP-GL: hp2xx at true size writes SVG in points; at 40 plotter units a
# millimetre the frame (the first path) is 9000 x 5300 units and the first
# major tick 80 units long.
with tempfile.TemporaryDirectory() as t:
    svg = os.path.join(t, "h.svg")
    r = subprocess.run(["hp2xx", "-t", "-m", "svg", "-f", svg, os.path.join(d, "plot.HGL")], capture_output=True,
                       text=True)
    check(r.returncode == 0 and os.path.exists(svg), f"hp2xx: {r.stdout} {r.stderr}")
    check("Error" not in r.stdout + r.stderr, f"hp2xx reports: {r.stderr[-300:]}")
    if os.path.exists(svg):
        s = open(svg, encoding="latin-1").read()
        paths = []
        for block in re.findall(r'd="([^"]+)"', s):
            nums = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", block)]
            paths.append(list(zip(nums[0::2], nums[1::2])))
        check(len(paths) > 50, f"svg paths: {len(paths)}")
        units = 40 * 25.4 / 72
        frame = paths[0]
        xs, ys = [q[0] for q in frame], [q[1] for q in frame]
        check(len(frame) == 5 and frame[0] == frame[-1], f"frame path {frame}")
        check(abs((max(xs) - min(xs)) * units - 9000) < 2, f"frame width {(max(xs) - min(xs)) * units}")
        check(abs((max(ys) - min(ys)) * units - 5300) < 2, f"frame height {(max(ys) - min(ys)) * units}")
        tick = paths[1]
        check(len(tick) == 2 and abs(abs(tick[1][1] - tick[0][1]) * units - 80) < 1, f"first tick {tick}")

# The bitmap: 1433 x 768 for a frame of 0.7 x 0.5.
r = subprocess.run(["identify", "-format", "%w %h %m", os.path.join(d, "plot.BMP")], capture_output=True, text=True)
check(r.stdout.strip() in ("1433 768 BMP", "1433 768 BMP3"), f"identify: {r.stdout} {r.stderr}")

# The demo's bitmap against the Qt raster of the same plot.
if shot_dir:
    a, b = os.path.join(shot_dir, "plot.BMP"), os.path.join(shot_dir, "raster.png")
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    check(r.stderr.strip().split()[0] == "0" if r.stderr.strip() else False, f"compare: {r.stderr}")
    r = subprocess.run(["identify", "-format", "%w %h", a], capture_output=True, text=True)
    check(r.stdout.split()[1] == "768", f"demo bitmap size {r.stdout}")
    for name in ["plot.EPS"]:
        r = gs(["-sDEVICE=nullpage"], os.path.join(shot_dir, name))
        check(r.returncode == 0, f"gs nullpage demo {name}")

if failed:
    sys.exit(1)
print("graphics exports read by gs, hp2xx and ImageMagick")
