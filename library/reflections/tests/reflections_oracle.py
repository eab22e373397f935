#!/usr/bin/python3
"""Checks the reflection operations against cctbx for every row of the
space-group table.

    reflections_oracle.py DUMP MODE

DUMP is the reflections_dump program. MODE says how the dump builds each
group and what is checked:
  fix     from cctbx's operators of the row's Hall symbol, with the row's number:
          absences, multiplicities (with and without the Friedel law), one member
          of each class in the asymmetric unit and get_hequiv_asu inside the class,
          the sorted list against miller.build_set, the reflection conditions
          against the absences, and the size estimate against the real counts
          (of the classes of the group, and of all reflections of the cell);
  nonum   the same operators as a group of no table row (number 0): the
          asymmetric-unit checks;
  sg      built by set_spacegroup from the row's symbol: the same as fix.
Exits non-zero and prints the first failures when anything disagrees.
"""
import subprocess
import sys

from cctbx import crystal, miller, sgtbx
from cctbx.array_family import flex

BOX = 5
# Rows whose Hall symbol an earlier row already has differ from it only in
# their symbols and setting note: their box is smaller.
BOX_REPEATED = 3
SMAX = 0.45


class Dump:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)

    def ask(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        out = []
        while True:
            l = self.p.stdout.readline()
            if not l:
                raise RuntimeError("dump ended during: " + line)
            l = l.rstrip("\n")
            if l == "end":
                return out
            out.append(l)


failures = []


def fail(msg):
    failures.append(msg)


def cell_for(number, setting):
    if number <= 2:
        return (7.13, 8.27, 9.41, 71.3, 82.1, 97.6)
    if number <= 15:
        axis = setting.lstrip("-")[:1] or "b"
        return {"a": (7.13, 8.27, 9.41, 103.7, 90, 90), "c": (7.13, 8.27, 9.41, 90, 90, 103.7)}.get(
            axis, (7.13, 8.27, 9.41, 90, 103.7, 90))
    if number <= 74:
        return (7.13, 8.27, 9.41, 90, 90, 90)
    if number <= 142:
        return (7.13, 7.13, 9.41, 90, 90, 90)
    if number <= 194:
        if setting == "R":
            return (7.13, 7.13, 7.13, 77.3, 77.3, 77.3)
        return (7.13, 7.13, 9.41, 90, 90, 120)
    return (7.13, 7.13, 7.13, 90, 90, 90)


def class_keys(sg, indices):
    """One key per class of equivalent reflections, Friedel mates together: the
    member that cctbx maps into its asymmetric unit."""
    keys = flex.miller_index(indices)
    miller.map_to_asu(sg.type(), False, keys)
    return list(keys)


def check_box(name, sg, lines, asu_only):
    rows = [list(map(int, l.split())) for l in lines]
    hkl = [tuple(r[:3]) for r in rows]
    index = flex.miller_index(hkl)
    keys = class_keys(sg, hkl)
    rep_keys = class_keys(sg, [tuple(r[7:10]) for r in rows])
    size = sg.multiplicity(index, False)  # members of the class, Friedel mates included
    if not asu_only:
        absent = sg.is_sys_absent(index)
        mult_anomalous = sg.multiplicity(index, True)
        for i, r in enumerate(rows):
            h = hkl[i]
            if bool(r[3]) != absent[i]:
                fail("%s %s: absent %d, cctbx %s" % (name, h, r[3], absent[i]))
            if r[4] != size[i]:
                fail("%s %s: multiplicity %d, cctbx %d (Friedel)" % (name, h, r[4], size[i]))
            if r[5] != mult_anomalous[i]:
                fail("%s %s: multiplicity %d, cctbx %d (no Friedel)" % (name, h, r[5], mult_anomalous[i]))
    classes = {}
    for i, k in enumerate(keys):
        classes.setdefault(k, []).append(i)
        if rep_keys[i] != k:
            fail("%s %s: get_hequiv_asu gives %s, not in the class" % (name, hkl[i], tuple(rows[i][7:10])))
    for k, members in classes.items():
        if len(members) != size[members[0]]:
            continue  # the class leaves the box
        accepted = [hkl[i] for i in members if rows[i][6]]
        if len(accepted) != 1:
            fail("%s: class of %s has %d members in the asymmetric unit: %s" % (name, hkl[members[0]],
                                                                               len(accepted), accepted))
            continue
        for i in members:
            if tuple(rows[i][7:10]) != accepted[0]:
                fail("%s %s: get_hequiv_asu gives %s, the unit holds %s" % (name, hkl[i], tuple(rows[i][7:10]),
                                                                            accepted[0]))


def check_list(name, sg, cell, lines):
    if lines and lines[0].startswith("error"):
        fail("%s: list %s" % (name, lines[0]))
        return
    got = [l.split() for l in lines]
    cs = crystal.symmetry(unit_cell=cell, space_group=sg)
    ms = miller.build_set(cs, anomalous_flag=False, d_min=1.0 / (2.0 * SMAX))
    absent = sg.is_sys_absent(ms.indices())
    want = {}
    for k, m, a in zip(class_keys(sg, ms.indices()), ms.multiplicities().data(), absent):
        if not a:
            want[k] = m
    have = {}
    last = -1.0
    listed = [tuple(map(int, g[:3])) for g in got]
    for g, h, k in zip(got, listed, class_keys(sg, listed)):
        s = float(g[4])
        if s < last:
            fail("%s: list not sorted at %s" % (name, h))
        last = s
        if k in have:
            fail("%s: class of %s listed twice" % (name, h))
        have[k] = int(g[3])
    if set(have) != set(want):
        extra = sorted(set(have) - set(want))[:5]
        missing = sorted(set(want) - set(have))[:5]
        fail("%s: list has %d classes, cctbx %d; extra %s missing %s" % (name, len(have), len(want), extra, missing))
    for k in set(have) & set(want):
        if have[k] != want[k]:
            fail("%s: multiplicity of class %s is %d, cctbx %d" % (name, k, have[k], want[k]))


def gate_holds(gate, system, lattice_symbol, laue):
    starts = lambda names: any(system.startswith(n) for n in names)
    return [
        True,
        starts(["Monoclinic", "Orthorhombic", "Tetragonal", "Cubic"]),
        starts(["Orthorhombic", "Cubic"]),
        starts(["Tetragonal", "Cubic"]),
        starts(["Cubic"]),
        starts(["Monoclinic", "Orthorhombic", "Cubic"]),
        lattice_symbol[:1] == "h",
        lattice_symbol[:1] == "h" and laue[:3] == "6/m",
    ][gate]


def test_set(c):
    zone = [c[2:5], c[5:8], c[8:11]]
    free, form, mod = c[11:14], c[14:17], c[17]
    rng = [range(-6, 7) if f else [0] for f in free]
    out = []
    for a in rng[0]:
        for b in rng[1]:
            for d in rng[2]:
                v = (a, b, d)
                h = tuple(sum(zone[j][s] * v[s] for s in range(3)) for j in range(3))
                if h == (0, 0, 0):
                    continue
                if mod == 0:
                    ok = len({x % 2 for x in h}) != 1
                else:
                    ok = sum(form[s] * v[s] for s in range(3)) % mod != 0
                if ok:
                    out.append(h)
    return out


def check_conditions(name, sg, catalogue, sets, lines):
    system, lattice_symbol, laue = lines[0].split("|")
    got = [int(x) for x in lines[1].split()]
    held, want = {}, []
    for section in (1, 2, 3):
        for c in catalogue:
            if c[1] != section or not gate_holds(c[18], system, lattice_symbol, laue):
                continue
            ok = held.get(c[20], False) if c[20] else all(sg.is_sys_absent(h) for h in sets[c[0]])
            if ok:
                held[c[0]] = True
                want.append(c[0])
    if got != want:
        fail("%s: conditions %s, from cctbx absences %s" % (name, got, want))


def main():
    dump = Dump(sys.argv[1])
    mode = sys.argv[2]
    rows = [l.split("|") for l in dump.ask("rows")]
    if len(rows) != 612:
        sys.exit("expected 612 table rows, got %d" % len(rows))
    catalogue = [list(map(int, l.split())) for l in dump.ask("catalogue")]
    if len(catalogue) != 58:
        sys.exit("expected 58 conditions, got %d" % len(catalogue))
    sets = {c[0]: test_set(c) for c in catalogue}
    for c in catalogue:
        if not c[20] and len(sets[c[0]]) != c[19]:
            fail("condition %d: test set of %d, catalogue %d" % (c[0], len(sets[c[0]]), c[19]))
    groups = 0
    halls = set()
    counts = {}  # (cell, smax): estimate and number of all reflections of the cell
    for index, number, hm, hall, setting in rows:
        name = "row %s (%s)" % (index, hm)
        sg = sgtbx.space_group_info(symbol="Hall: " + hall).group()
        if mode == "sg":
            ans = dump.ask("group sg %s" % index)
        else:
            ops = ";".join(op.as_xyz() for op in sg.all_ops())
            ans = dump.ask("group fix %s %s" % (index if mode == "fix" else 0, ops))
        if not ans or not ans[-1].startswith("ok") or any(a.startswith("error") for a in ans):
            fail("%s: %s" % (name, " / ".join(ans)))
            continue
        multiplicity = int(ans[-1].split()[3])
        if multiplicity != sg.order_z():
            fail("%s: multiplicity %d, cctbx %d" % (name, multiplicity, sg.order_z()))
            continue
        groups += 1
        box = BOX_REPEATED if hall in halls else BOX
        halls.add(hall)
        check_box(name, sg, dump.ask("box %d" % box), mode == "nonum")
        if mode == "nonum":
            continue
        cell = cell_for(int(number), setting)
        check_list(name, sg, cell, dump.ask("list %s %s %s %s %s %s %s" % (cell + (SMAX,))))
        check_conditions(name, sg, catalogue, sets, dump.ask("cond"))
        for smax in (0.08, 0.2, 0.45):
            request = "%s %s %s %s %s %s %s" % (cell + (smax,))
            est, unique = map(int, dump.ask("est " + request)[0].split())
            if request not in counts:
                counts[request] = tuple(map(int, dump.ask("count " + request)[0].split()))
            est_all, total = counts[request]
            if est < unique or est_all < total:
                fail("%s smax %s: estimate %d for %d classes, %d for %d reflections" % (name, smax, est, unique,
                                                                                         est_all, total))
        if len(failures) > 40:
            break
    for f in failures[:40]:
        print(f)
    print("%d groups checked, %d failures" % (groups, len(failures)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
