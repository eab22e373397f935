"""Hermann-Mauguin texts with axes and glides out of place, and what cctbx
says of them: shared by the oracles of the space-group constructor
(space_group_oracle.py) and of the structure-file readers
(structure_files_oracle.py), which read the same texts.

variants(symbol): the texts of a symbol ("P 4/m m m", "C 2/m 2/c 21/a")
  with one axis or plane of one field replaced by another, added or taken
  out, or two fields exchanged.
expectation(text): what a reader of the text must give, from cctbx alone:
  ("group", g): cctbx reads the text (or the short symbol of a text with
  axes written before its planes, each such axis the group's): g, or a
  refusal; ("none", None): no group, or one holding every element the text
  writes (written_elements, cctbx's analysis of each operator).
"""
import itertools
import re
from fractions import Fraction

from cctbx import sgtbx  # a missing oracle must fail the test


# (rotation, axis) of the twofold or fourfold axes of the symmetry directions
# that full symbols name, per crystal system and field.
TWOFOLD = {("tetragonal", 2): ("x,-y,-z", (1, 0, 0)), ("tetragonal", 3): ("y,x,-z", (1, 1, 0)),
           ("hexagonal", 2): ("x-y,-y,-z", (1, 0, 0)), ("hexagonal", 3): ("-y,-x,-z", (1, -1, 0)),
           ("cubic", 1): ("x,-y,-z", (1, 0, 0)), ("cubic", 3): ("y,x,-z", (1, 1, 0))}
FOURFOLD_A = "x,-z,y"


def screws(group, rtext, order, axis):
    """The screw parts, in units of the axis vector, of the operators of group
    with the rotation rtext (of the given order) along axis."""
    r = tuple(sgtbx.rt_mx(rtext).r().num())
    found = set()
    comp = [i for i in range(3) if axis[i] != 0][0]
    for op in group.all_ops():
        m = op.r().num()
        if tuple(m) != r:
            continue
        # Parallel axes of one operator class alternate between kinds (the
        # twofold and 21 axes along [110] of a P cell): every lattice shift.
        for shift in itertools.product((-1, 0, 1), repeat=3):
            cur = [Fraction(x, op.t().den()) + shift[i] for i, x in enumerate(op.t().num())]
            total = [Fraction(0)] * 3
            for _ in range(order):
                total = [total[i] + cur[i] for i in range(3)]
                cur = [sum(m[3 * i + j] * cur[j] for j in range(3)) for i in range(3)]
            found.add((total[comp] / order / axis[comp]) % 1)
    return found


def axis_prefix(group, system, field):
    """The rotation part of the full symbol of a direction field: "2", "21",
    "4", "42", "41" or "43"; None when the direction has no such axis."""
    if system == "cubic" and field == 1:
        s = screws(group, FOURFOLD_A, 4, (1, 0, 0))
        for value, name in ((Fraction(0), "4"), (Fraction(1, 2), "42"), (Fraction(1, 4), "41"),
                            (Fraction(3, 4), "43")):
            if value in s:
                return name
    rtext, axis = TWOFOLD[(system, field)]
    s = screws(group, rtext, 2, axis)
    if Fraction(0) in s:
        return "2"
    return "21" if s else None


def full_symbols(fields, group, system):
    """The full symbols of a centrosymmetric short symbol (letter + fields):
    each plane of a secondary or tertiary direction (and the first field of a
    cubic symbol) with the axis along its normal written before it."""
    out = list(fields)
    for f in range(1, len(fields)):
        text = fields[f]
        if (system == "cubic" and f == 2) or (system != "cubic" and f == 1) or not text.isalpha():
            continue
        prefix = axis_prefix(group, system, f)
        if prefix is None:
            return []
        out[f] = prefix + "/" + text
    symbols = [" ".join(out)]
    if system == "cubic" and out[2] == "-3":
        symbols.append(" ".join(out[:2] + ["3"] + out[3:]))
    return symbols


ORTHO_TWOFOLD = {1: ("x,-y,-z", (1, 0, 0)), 2: ("-x,y,-z", (0, 1, 0)), 3: ("-x,-y,z", (0, 0, 1))}


def cctbx_group(text):
    try:
        return sgtbx.space_group_info(text).group()
    except RuntimeError:
        return None



AXES_OF_ORDER = {1: ["1"], 2: ["2", "21"], 3: ["3", "31", "32"], 4: ["4", "41", "42", "43"],
                 6: ["6", "61", "62", "63", "64", "65"]}
PLANE_LETTERS = "mabcnde"


def field_variants(f):
    """One field of a symbol ("21/c", "4", "-3", "m") with one of its axis
    or plane symbols replaced by another, put in or taken out."""
    axis, slash, plane = f.partition("/")
    if not slash and axis.isalpha():
        axis, plane = "", axis
    out = set()
    bar = axis.startswith("-")
    digits = axis.lstrip("-")
    if digits:
        order = int(digits[0])
        for other in AXES_OF_ORDER.get(order, []):
            if other != digits and not bar:
                out.add(other + ("/" + plane if plane else ""))
        if len(digits) == 1 and order != 2:
            out.add(("" if bar else "-") + digits + ("/" + plane if plane and bar else ""))
        if plane:
            out.add(axis)
            out.add(plane)
        elif not bar and order in (2, 4, 6):
            out.update(axis + "/" + p for p in PLANE_LETTERS[:5])
    if plane:
        for p in PLANE_LETTERS:
            if p != plane.lower():
                out.add((axis + "/" if axis else "") + p)
        if not axis:
            out.update(("2/" + plane, "21/" + plane))
    out.discard(f)
    return out


def cctbx_hall(text):
    try:
        return sgtbx.space_group(text)
    except RuntimeError:
        return sgtbx.space_group()


def cctbx_reading(text):
    """The group cctbx reads from a text as a Hermann-Mauguin symbol, origin
    choice 2 where it knows two (the origin ours reads a symbol without
    suffix in); None where it refuses the text, or reads it with its blanks
    taken away as a symbol of other fields ("P 3 1 21" as P 31 2 1, "P 3 2"
    as P 32)."""
    for t in (text + " :2", text):
        try:
            symbols = sgtbx.space_group_symbols(t)
        except RuntimeError:
            continue
        hm = symbols.hermann_mauguin().upper().split()
        if hm != text.upper().split() and "".join(hm) == "".join(text.upper().split()):
            return None
        return sgtbx.space_group(symbols.hall())
    return None


def short_of_mixed(text):
    """The short symbol of a text with axes written before planes, with the
    axes taken out as (field, axis, rotation, direction): in every field of an
    orthorhombic text, in the second and third of a tetragonal, trigonal or
    hexagonal one, the first and third of a cubic one. None for an axis the
    full symbols never write there."""
    words = text.split()
    fields = words[1:]
    cubic = len(fields) >= 2 and fields[1] in ("3", "-3")
    first = fields[0].lstrip("-")[:1] if fields else ""
    system = ("cubic" if cubic else "tetragonal" if first == "4" else "hexagonal" if first in ("3", "6") else
              "orthorhombic" if len(fields) == 3 and "1" not in fields else "other")
    short, taken = [], []
    for k, f in enumerate(fields):
        axis, slash, plane = f.partition("/")
        if not slash or system == "other" or (system in ("tetragonal", "hexagonal") and k == 0) or \
                (system == "cubic" and k == 1):
            short.append(f)
            continue
        order = int(axis[0]) if axis[:1].isdigit() else 0
        if system == "orthorhombic":
            rtext, direction = ORTHO_TWOFOLD[k + 1]
        elif system == "cubic" and k == 0 and order == 4:
            rtext, direction = FOURFOLD_A, (1, 0, 0)
        else:
            rtext, direction = TWOFOLD[(system, k + 1)]
        if order != (4 if rtext == FOURFOLD_A else 2):
            return None, []
        taken.append((axis, rtext, order, direction))
        short.append(plane)
    return " ".join(words[:1] + short), taken



def parse_field(f):
    """(bar, order, screw, plane letter) of a field; None when it is no field."""
    m = re.fullmatch(r"(-?)([1-6])([1-5]?)(?:/([a-eA-EmMnN]))?|([a-eA-EmMnN])", f)
    if not m:
        return None
    if m.group(5):
        return False, 0, 0, m.group(5).upper()
    return m.group(1) == "-", int(m.group(2)), int(m.group(3) or 0), (m.group(4) or "").upper()


def field_directions(fields, rhombohedral):
    """(direction, basis of the plane normal to it) per field, by the
    conventions of International Tables: c (for the three axes), [111],
    [1-10] in the cubic system; c, a, [1-10] in the tetragonal, trigonal and
    hexagonal ones ([111], [1-10], [1-21] on rhombohedral axes); a, b, c in
    the orthorhombic and monoclinic ones (b for a short monoclinic symbol)."""
    x, y, z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
    first = fields[0].lstrip("-")[:1]
    diag = ((1, -1, 0), ((1, 1, 0), z))
    if len(fields) >= 2 and fields[1] in ("3", "-3"):
        return [(z, (x, y)), ((1, 1, 1), (x, y)), diag]
    if first == "4":
        return [(z, (x, y)), (x, (y, z)), diag]
    if first in ("3", "6") and rhombohedral:
        return [((1, 1, 1), (x, y)), diag, ((1, -2, 1), ((1, 0, -1), (1, 1, 1)))]
    if first in ("3", "6"):
        return [(z, (x, y)), (x, ((1, 2, 0), z)), diag]
    if len(fields) == 1:
        return [(y, (z, x))]
    if len(fields) == 3:
        return [(x, (y, z)), (y, (z, x)), (z, (x, y))]
    return None


def parallel(a, b):
    return all(a[i] * b[j] - a[j] * b[i] == 0 for i in range(3) for j in range(3))


def element_analysis(group):
    """Per operator of the cell, cctbx's classification of its rotation
    (type, axis, sense) and the operator's matrix and translation."""
    out = []
    for op in group.all_ops():
        info = op.r().info()
        t = [Fraction(v, op.t().den()) for v in op.t().num()]
        out.append((info.type(), tuple(info.ev()), info.sense(), op.r().num(), t))
    return out


def mean_part(m, t, order):
    cur, total = list(t), [Fraction(0)] * 3
    for _ in range(order):
        total = [total[i] + cur[i] for i in range(3)]
        cur = [sum(m[3 * i + j] * cur[j] for j in range(3)) for i in range(3)]
    return [v / order for v in total]


def integral(v):
    return all(x.denominator == 1 for x in v)


def written_elements(text, group, rhombohedral):
    """Whether every axis and plane the text writes is an element of the group
    in its field's direction (cctbx's analysis of the operators, every shift
    by a cell vector), and no plane stands normal to an axis written alone.
    None when the text is no symbol this reads."""
    words = text.split(":")[0].split()
    fields = [parse_field(f) for f in words[1:]]
    if not fields or None in fields:
        return None
    dirs = field_directions(words[1:], rhombohedral)
    if dirs is None:
        return False
    ops = element_analysis(group)
    ltr = [t for typ, ev, sense, m, t in ops if tuple(m) == (1, 0, 0, 0, 1, 0, 0, 0, 1)]
    for (bar, order, screw, letter), (d, (u, v)) in zip(fields, dirs):
        if order >= 2 or bar:
            found = False
            period = next((Fraction(j, 12) for j in range(1, 13)
                           if any(integral([Fraction(j, 12) * d[i] - l[i] for i in range(3)]) for l in ltr)), 1)
            want = [Fraction(screw, order) * period * d[i] for i in range(3)]
            for typ, ev, sense, m, t in ops:
                if order == 1 and bar:
                    found = found or typ == -1
                    continue
                if typ != (-order if bar else order) or not parallel(ev, d):
                    continue
                if bar:
                    found = True
                    break
                same = all(ev[i] * d[i] >= 0 for i in range(3))
                if order > 2 and (sense if same else -sense) < 0:
                    continue
                for n in itertools.product(range(order), repeat=3):
                    w = mean_part(m, [t[i] + n[i] for i in range(3)], order)
                    if integral([w[i] - want[i] for i in range(3)]):
                        found = True
                        break
                if found:
                    break
            if not found:
                return False
        glides = set()
        for typ, ev, sense, m, t in ops:
            if typ == -2 and parallel(ev, d):
                for n in itertools.product(range(2), repeat=3):
                    g = mean_part(m, [t[i] + n[i] for i in range(3)], 2)
                    glides.add(tuple(x % 1 for x in g))
        if letter:
            def has(w):
                return tuple(Fraction(x) % 1 for x in w) in glides
            normal = [u[(k + 1) % 3] * v[(k + 2) % 3] - u[(k + 2) % 3] * v[(k + 1) % 3] for k in range(3)]
            axial = [normal[k] == 0 and has([Fraction(1, 2) if i == k else 0 for i in range(3)]) for k in range(3)]
            half = lambda a, b, s: [Fraction(a[i] + s * b[i], 2) for i in range(3)]
            ok = {"M": has([0, 0, 0]), "A": axial[0], "B": axial[1],
                  "C": has([Fraction(1, 2)] * 3) if rhombohedral else axial[2],
                  "N": has(half(u, v, 1)),
                  "D": any(has([Fraction(su * u[i] + sv * v[i], 4) for i in range(3)])
                           for su in (1, -1) for sv in (1, -1)),
                  "E": sum(axial) >= 2}[letter]
            if not ok:
                return False
        elif order >= 2 and not bar and glides:
            return False
    return True



def variants(base):
    words = base.split()
    letter, fields = words[0], words[1:]
    out = []
    for k, f in enumerate(fields):
        for v in sorted(field_variants(f)):
            out.append(" ".join([letter] + fields[:k] + [v] + fields[k + 1:]))
    for a, b in itertools.combinations(range(len(fields)), 2):
        if fields[a] != fields[b]:
            swapped = list(fields)
            swapped[a], swapped[b] = swapped[b], swapped[a]
            out.append(" ".join([letter] + swapped))
    return out


def expectation(text):
    ref = cctbx_reading(text)
    if ref is not None:
        return "group", ref, "cctbx's"
    short, taken = short_of_mixed(text)
    if short is not None and short != text:
        ref = cctbx_reading(short)
        holds = ref is not None and all(
            Fraction(int(a[1:]) if len(a) > 1 else 0, order) in screws(ref, rtext, order, direction)
            for a, rtext, order, direction in taken)
        if holds:
            return "group", ref, "cctbx's %r" % short
    return "none", None, ""


def group_of_ops(ops):
    g = sgtbx.space_group()
    for op in ops:
        g.expand_smx(sgtbx.rt_mx(op))
    return g


def cell_ops(group):
    out = set()
    for op in group.all_ops():
        op = op.mod_positive()
        out.add((tuple(op.r().num()), tuple(Fraction(x, op.t().den()) % 1 for x in op.t().num())))
    return out


def judge(text, ops, rhombohedral=False, hall_read=False):
    """What a reader's answer to a text is, from cctbx: ops the operator
    texts of the group it built (None when it refused the text). Gives
    (kind, problem): kind one of "cctbx" (cctbx reads the text, or its short
    symbol, and ours gives that group), "refused", "elements" (no group cctbx
    reads, and ours holds every element the text writes), "hall" (read as a
    Hall symbol cctbx reads alike), "hall only" (a Hall symbol cctbx does not
    take); problem None when the answer fits."""
    kind, ref, why = expectation(text)
    if ops is None:
        return "refused", None
    ours = group_of_ops(ops)
    if kind == "group":
        if ours.order_z() != len(ops) or cell_ops(ours) != cell_ops(ref):
            return "cctbx", "another group than %s %s" % (why, ref.type().hall_symbol())
        return "cctbx", None
    if hall_read:
        return ("hall", None) if cell_ops(ours) == cell_ops(cctbx_hall(text)) else ("hall only", None)
    if ours.order_z() == len(ops) and written_elements(text, ours, rhombohedral):
        return "elements", None
    return "elements", "names no group (%s), ours builds %d operators: %s" % (
        "cctbx refuses it" if why == "" else "an axis written is not the group's", len(ops), ";".join(ops[:6]))
