#!/usr/bin/python3
"""Writes the marching-cubes case table of iso_surfaces and its test fixtures.

The corner offsets, the edge list, the drawing codes, the rows printed as
examples and the contouring case table are read from the module's description
(the Markdown given with --doc); their counts are checked. The 256 rows are
then built from the rules of the table, not copied:

  1. a row uses exactly the edges whose two corners differ (the crossing edges);
  2. rows r and 255 - r hold the same pieces;
  3. each piece wraps one edge-connected group of corners of the smaller side
     (corners meeting across a face diagonal are wrapped separately); with four
     corners on each side the wrapped side is the one holding corner 3;
  4. a row lists its pieces one after another under one drawing code.

Every polygon winds so that its right-hand normal points away from the row's
inside corners. Rows 0-127 (corner 8 outside) hold the polygon form (codes 1 to
6), rows 128-255 the triangle form (code 1). How pieces are cut:

  - pentagon (three corners in a path): the triangle at the middle corner's
    crossing point, then the remaining quadrilateral (code 3); in a row whose
    wrapped side is the outside, code 6 lists the pentagon as two triangles and
    a closing point; in the triangle form the quadrilateral is cut from the
    larger-numbered base point of the triangle;
  - hexagon round a path of four corners: the three triangles at every second
    point (from the smallest) and the central triangle;
  - hexagon round a corner and its three neighbours: two code-5 groups (a
    triangle at one corner pair and the closing point), or in the triangle form
    the two triangles and the central quadrilateral cut from its smallest point;
  - a quadrilateral in the triangle form is cut from its smallest point.

Every row printed in the description must come out as printed (each polygon as
the same cycle of edges, code 5 and 6 groups point by point); the hexagon rows
that were printed with three triangles carry the central one as a fourth group.

    make_cube_table.py --doc DESCRIPTION.md            (writes the files below)
    make_cube_table.py --doc DESCRIPTION.md --check    (the committed files are what it writes)

Outputs: library/maps/iso_surfaces_table.inc (the 256 rows and the contouring
case table) and library/maps/tests/iso_surfaces_fixtures.inc (corners, edges,
drawing codes and printed rows for the brute-force tests).
"""
import argparse
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_TABLE = os.path.join(TOP, "library", "maps", "iso_surfaces_table.inc")
OUT_FIXTURES = os.path.join(TOP, "library", "maps", "tests", "iso_surfaces_fixtures.inc")

GROUP_SIZE = {1: 3, 2: 4, 3: 7, 4: 10, 5: 4, 6: 7}


def fail(msg):
    sys.exit("make_cube_table: " + msg)


def number(s):
    return float(s.replace("\u2212", "-"))


def table_after(doc, lead, ncols):
    """The rows of the first Markdown table after the text `lead`."""
    i = doc.find(lead)
    if i < 0:
        fail("table not found after: " + lead)
    rows = []
    started = False
    for line in doc[i:].split("\n")[1:]:
        if line.startswith("|"):
            started = True
            cells = [c.strip() for c in re.split(r"(?<!\\)\|", line.strip())[1:-1]]
            if set("".join(cells)) <= set("-: "):
                continue
            if len(cells) != ncols:
                fail("table after %r: row of %d cells: %s" % (lead, len(cells), line))
            rows.append(cells)
        elif started:
            break
    return rows[1:]  # the header row


def read_doc(path):
    doc = open(path, encoding="utf-8").read()
    k = doc.find("Marching-cubes case table and cube helpers")
    if k < 0:
        fail("the case-table description is not in " + path)
    doc = doc[k:]
    corners = {}
    for cells in table_after(doc, "Corners of a cube", 4):
        for c, off in ((cells[0], cells[1]), (cells[2], cells[3])):
            corners[int(c)] = tuple(int(v) for v in off.strip("()").split(","))
    if sorted(corners) != list(range(1, 9)):
        fail("eight corners expected, got %s" % sorted(corners))
    edges = {}
    for cells in table_after(doc, "Edges, numbered 1 to 12", 4):
        a, b = (int(v) for v in cells[1].replace("\u2013", "-").split("-"))
        mid = tuple(number(v) for v in cells[3].strip("()").split(","))
        edges[int(cells[0])] = (a, b, cells[2], mid)
    if sorted(edges) != list(range(1, 13)):
        fail("twelve edges expected")
    codes = {}
    for cells in table_after(doc, "Drawing codes (the code is stored", 4):
        codes[int(cells[0])] = int(cells[1])
    if codes != GROUP_SIZE:
        fail("drawing codes differ from the group sizes the module uses: %s" % codes)
    printed = {}
    for cells in table_after(doc, "Telling rows", 5):
        row, ngroups, code = int(cells[0]), int(cells[2]), int(cells[3])
        groups = []
        if cells[4] != "\u2014":
            for g in cells[4].split("\\|"):
                groups.append([[int(v) for v in part.split()] for part in g.split(",")])
        printed[row] = (ngroups, code, groups)
    if len(printed) != 19:
        fail("19 printed rows expected, got %d" % len(printed))
    k = doc.find("Section contours")
    conrec = []
    for cells in table_after(doc[k:], "Case table (CONREC", 5):
        conrec.append([int(number(v)) for v in cells])
    if len(conrec) != 9:
        fail("nine rows of the contouring case table expected")
    return corners, edges, printed, conrec


class Cube:
    def __init__(self, corners, edges):
        self.C = corners
        self.E = {e: (a, b) for e, (a, b, _, _) in edges.items()}
        for e, (a, b, _, m) in edges.items():
            got = tuple((x + y) / 2 for x, y in zip(corners[a], corners[b]))
            if got != m:
                fail("edge %d: midpoint %s is not that of its corners" % (e, m))
        self.faces = []
        for ax in range(3):
            for v in (0, 1):
                cs = frozenset(k for k in corners if corners[k][ax] == v)
                n = [0, 0, 0]
                n[ax] = 1 if v else -1
                self.faces.append((cs, tuple(n)))

    def mid(self, e):
        a, b = self.E[e]
        return tuple((x + y) / 2 for x, y in zip(self.C[a], self.C[b]))

    def neighbours(self, k):
        return [b if a == k else a for (a, b) in self.E.values() if k in (a, b)]

    def components(self, s):
        s = set(s)
        out = []
        while s:
            first = min(s)
            group, todo = {first}, [first]
            while todo:
                x = todo.pop()
                for y in self.neighbours(x):
                    if y in s and y not in group:
                        group.add(y)
                        todo.append(y)
            out.append(frozenset(group))
            s -= group
        return out

    def cycles(self, r):
        """Oriented crossing-point cycles of pattern r and the wrapped side."""
        inside = {k for k in self.C if r >> (k - 1) & 1}
        outside = set(self.C) - inside
        if len(inside) < 4:
            wrapped = inside
        elif len(inside) > 4:
            wrapped = outside
        else:
            wrapped = inside if 3 in inside else outside
        succ = {}
        for cs, nf in self.faces:
            fe = [e for e, (a, b) in self.E.items() if a in cs and b in cs and ((a in inside) != (b in inside))]
            segs = []
            if len(fe) == 2:
                segs.append((fe[0], fe[1], [k for k in cs if k in wrapped]))
            elif len(fe) == 4:
                for c in sorted(cs & wrapped):
                    pair = [e for e in fe if c in self.E[e]]
                    segs.append((pair[0], pair[1], [c]))
            for a, b, cut in segs:
                m = [(x + y) / 2 for x, y in zip(self.mid(a), self.mid(b))]
                cen = [sum(self.C[k][i] for k in cut) / len(cut) for i in range(3)]
                d = [m[i] - cen[i] for i in range(3)]  # from the wrapped corners outwards
                if wrapped is not inside:
                    d = [-v for v in d]  # now from the inside corners outwards
                t = [p - q for p, q in zip(self.mid(b), self.mid(a))]
                n = (d[1] * t[2] - d[2] * t[1], d[2] * t[0] - d[0] * t[2], d[0] * t[1] - d[1] * t[0])
                if sum(x * y for x, y in zip(n, nf)) > 0:
                    a, b = b, a
                if a in succ:
                    fail("row %d: two segments leave edge %d" % (r, a))
                succ[a] = b
        cycles, seen = [], set()
        for e in sorted(succ):
            if e in seen:
                continue
            c, x = [e], succ[e]
            seen.add(e)
            while x != e:
                c.append(x)
                seen.add(x)
                x = succ[x]
            cycles.append(c)
        # the corner group each cycle wraps
        pieces = []
        for c in cycles:
            corners = set()
            for e in c:
                a, b = self.E[e]
                corners.add(a if a in wrapped else b)
            comp = [g for g in self.components(wrapped) if corners <= g]
            if len(comp) != 1:
                fail("row %d: cycle %s wraps no single corner group" % (r, c))
            pieces.append((c, comp[0]))
        return inside, wrapped, pieces


def rotate_min(c):
    i = c.index(min(c))
    return c[i:] + c[:i]


def corner_of(cube, e, group):
    a, b = cube.E[e]
    return a if a in group else b


def split_pentagon(cube, c, group):
    """(ear triangle, quadrilateral, ear index) of an oriented pentagon."""
    middle = [k for k in group if sum(1 for n in cube.neighbours(k) if n in group) == 2]
    apex = [i for i, e in enumerate(c) if corner_of(cube, e, group) == middle[0]]
    if len(middle) != 1 or len(apex) != 1:
        fail("pentagon %s: no single middle corner" % c)
    e = apex[0]
    ear = [c[(e - 1) % 5], c[e], c[(e + 1) % 5]]
    quad = [c[(e + 1) % 5], c[(e + 2) % 5], c[(e + 3) % 5], c[(e + 4) % 5]]
    return ear, quad, e


def fan(poly, start):
    i = poly.index(start)
    p = poly[i:] + poly[:i]
    return [[p[0], p[k], p[k + 1]] for k in range(1, len(p) - 1)]


def hexagon_kind(cube, group):
    degrees = sorted(sum(1 for n in cube.neighbours(k) if n in group) for k in group)
    return "tripod" if degrees == [1, 1, 1, 3] else "path"


def tripod_rotation(cube, c, group):
    """The rotation of a tripod hexagon whose points 2 and 3 share a corner of the
    side that is not wrapped (both sides are tripods), smallest start."""
    group = frozenset(cube.C) - group
    best = None
    for s in range(6):
        r = c[s:] + c[:s]
        if corner_of(cube, r[1], group) == corner_of(cube, r[2], group):
            if best is None or r[0] < best[0]:
                best = r
    return best


def build_row(cube, r):
    """(draw_code, groups) of row r; a group is a flat list of edge numbers."""
    if r in (0, 255):
        return 0, []
    inside, wrapped, pieces = cube.cycles(r)
    pieces.sort(key=lambda p: min(p[0]))
    triangle_form = r >= 128
    sizes = sorted(len(c) for c, _ in pieces)
    if triangle_form:
        groups = []
        for c, group in pieces:
            c = rotate_min(c)
            if len(c) == 3:
                tris = [c]
            elif len(c) == 4:
                tris = fan(c, c[0])
            elif len(c) == 5:
                ear, quad, _ = split_pentagon(cube, c, group)
                base = max(ear[0], ear[2])
                tris = fan(quad, base) + [ear]
            elif hexagon_kind(cube, group) == "path":
                tris = [[c[(i - 1) % 6], c[i], c[(i + 1) % 6]] for i in (0, 2, 4)] + [[c[1], c[3], c[5]]]
            else:
                t = tripod_rotation(cube, c, group)
                quad = [t[0], t[1], t[3], t[4]]
                tris = [[t[4], t[5], t[0]], [t[1], t[2], t[3]]] + fan(quad, min(quad))
            last = tris[-1] if len(c) == 6 and hexagon_kind(cube, group) == "path" else None
            body = [rotate_min(t) for t in tris if t is not last]
            body.sort(key=lambda t: sorted(t))
            groups += body + ([rotate_min(last)] if last else [])
        return 1, groups
    # polygon form
    if sizes == [3] * len(sizes):
        return 1, [rotate_min(c) for c, _ in pieces]
    if sizes == [4] * len(sizes):
        return 2, [rotate_min(c) for c, _ in pieces]
    if sizes == [3, 4]:
        tri = [rotate_min(c) for c, _ in pieces if len(c) == 3]
        quad = [rotate_min(c) for c, _ in pieces if len(c) == 4]
        return 3, [tri[0] + quad[0]]
    if sizes == [5]:
        c, group = pieces[0]
        c = rotate_min(c)
        ear, quad, e = split_pentagon(cube, c, group)
        if wrapped is not inside:
            p = lambda i: c[i % 5]
            return 6, [[p(e - 2), p(e - 1), p(e + 2), p(e + 1), p(e), p(e - 1), p(e + 2)]]
        return 3, [rotate_min(ear) + rotate_min(quad)]
    if sizes == [3, 5]:
        tri = [rotate_min(c) for c, _ in pieces if len(c) == 3][0]
        c, group = [p for p in pieces if len(p[0]) == 5][0]
        ear, quad, _ = split_pentagon(cube, rotate_min(c), group)
        return 4, [tri + rotate_min(ear) + rotate_min(quad)]
    if sizes == [6]:
        c, group = pieces[0]
        c = rotate_min(c)
        if hexagon_kind(cube, group) == "path":
            tris = [[c[(i - 1) % 6], c[i], c[(i + 1) % 6]] for i in (0, 2, 4)] + [[c[1], c[3], c[5]]]
            return 1, [rotate_min(t) for t in tris]
        t = tripod_rotation(cube, c, group)
        return 5, [[t[0], t[4], t[5], t[1]], [t[3], t[2], t[1], t[4]]]
    fail("row %d: no drawing code for pieces of sizes %s" % (r, sizes))


def same_cycle(a, b):
    if sorted(a) != sorted(b):
        return False
    n = len(a)
    for s in range(n):
        rot = a[s:] + a[:s]
        if rot == b or rot[::-1] == b:
            return True
    return False


def check_printed(rows, printed):
    for r, (ngroups, code, groups) in printed.items():
        got_code, got = rows[r]
        want_groups = len(groups)
        if got_code != code:
            fail("row %d: code %d, printed %d" % (r, got_code, code))
        if ngroups != want_groups:
            fail("row %d: printed count %d does not match its groups" % (r, ngroups))
        extra = len(got) - want_groups
        if extra not in (0, 1) or (extra == 1 and not (code == 1 and want_groups == 3)):
            fail("row %d: %d groups, printed %d" % (r, len(got), want_groups))
        for g, parts in zip(got, groups):
            flat = [e for part in parts for e in part]
            if code in (5, 6):
                if g != flat:
                    fail("row %d: group %s, printed %s" % (r, g, flat))
                continue
            k = 0
            for part in parts:
                if not same_cycle(g[k:k + len(part)], part):
                    fail("row %d: polygon %s, printed %s" % (r, g[k:k + len(part)], part))
                k += len(part)


def render(rows, printed, corners, edges, conrec):
    head = "// Written by tools/make_cube_table.py; do not edit.\n"
    t = [head, "// Marching-cubes case rows: n_groups, draw_code, 12 edge numbers.\n"]
    t.append("static constexpr int kCubeRows[256][14] = {\n")
    for r in range(256):
        code, groups = rows[r]
        flat = [e for g in groups for e in g]
        ngroups = len(groups) if code != 1 else len(flat) // 3
        if code in (2, 3, 4, 5, 6):
            ngroups = len(flat) // GROUP_SIZE[code]
        vals = [ngroups, code] + flat + [0] * (12 - len(flat))
        t.append("    {%s},  // %d\n" % (", ".join("%2d" % v for v in vals), r))
    t.append("};\n\n// Contouring cases by the signs of (c, b) (rows) and a (columns -1, 0, +1).\n")
    t.append("static constexpr int kContourCases[9][5] = {\n")
    for row in conrec:
        t.append("    {%s},\n" % ", ".join("%2d" % v for v in row))
    t.append("};\n")
    f = [head, "// Corners (offsets), edges (corners) and the rows printed as examples.\n"]
    f.append("static constexpr int kFixtureCorners[8][3] = {%s};\n" %
             ", ".join("{%d, %d, %d}" % corners[k] for k in range(1, 9)))
    f.append("static constexpr int kFixtureEdges[12][2] = {%s};\n" %
             ", ".join("{%d, %d}" % edges[e][:2] for e in range(1, 13)))
    f.append("struct printed_row { int row, n_groups, draw_code; const char* edges; };\n")
    f.append("static const printed_row kPrintedRows[] = {\n")
    for r, (ngroups, code, groups) in sorted(printed.items()):
        text = " | ".join(", ".join(" ".join(map(str, p)) for p in g) for g in groups)
        f.append('    {%d, %d, %d, "%s"},\n' % (r, ngroups, code, text))
    f.append("};\n")
    return "".join(t), "".join(f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--check", action="store_true")
    a = ap.parse_args()
    corners, edges, printed, conrec = read_doc(a.doc)
    cube = Cube(corners, edges)
    rows = [build_row(cube, r) for r in range(256)]
    for r in range(256):
        code, groups = rows[r]
        n = sum(len(g) for g in groups)
        if n > 12:
            fail("row %d: %d edge slots" % (r, n))
    check_printed(rows, printed)
    table, fixtures = render(rows, printed, corners, edges, conrec)
    for path, text in ((OUT_TABLE, table), (OUT_FIXTURES, fixtures)):
        if a.check:
            if not os.path.exists(path) or open(path).read() != text:
                fail(path + " is not what the generator writes")
        else:
            open(path, "w").write(text)
    print("make_cube_table: 256 rows, %d printed rows as printed" % len(printed))


if __name__ == "__main__":
    main()
