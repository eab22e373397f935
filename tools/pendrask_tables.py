"""What Pendrask's table generators share: the descriptions read as lines, a
section found by its title, the rows of a table with their count checked,
and the quoting of the resource files' texts.

    import pendrask_tables as pt
    pt.program = "gen_pendrask_atoms"    # the name failures begin with
"""
import sys

program = "gen_pendrask"


def fail(msg):
    sys.exit(program + ": " + msg)


def load(path):
    return open(path, encoding="utf-8").read().split("\n")


def part_of(doc, title, also_ends=()):
    """The lines of the section whose heading holds title, to the next one
    (or to a heading that starts with one of also_ends)."""
    start = next(i for i, l in enumerate(doc) if l.startswith("# Part ") and title in l)
    end = next(i for i in range(start + 1, len(doc))
               if doc[i].startswith("# Part ") or any(doc[i].startswith(e) for e in also_ends))
    return doc[start:end]


def table(part, lead, count):
    """The rows of the first table after the line starting with lead."""
    first = next(i for i, l in enumerate(part) if l.startswith(lead))
    while not part[first].startswith("|"):
        first += 1
    rows = []
    for line in part[first + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip() for c in line.strip()[1:-1].split("|")])
    if len(rows) != count:
        fail("table after %r: expected %d rows, found %d" % (lead, count, len(rows)))
    return rows


def line_with(part, lead):
    return next(l for l in part if l.startswith(lead))


def q(s):
    return '"' + s.replace('"', '""') + '"'
