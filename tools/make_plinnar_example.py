#!/usr/bin/env python3
"""Writes a Plinnar input (.inp) from one list of the shared peak-list set
indexing/data/peak_lists.txt: the title, the 2-theta lines (F12.5) closed by a
zero line, and the keyword cards (2-theta input, the list's wavelength, the
volume and edge limits) ended by END*.

    make_plinnar_example.py [LIST [OUT [KEYS]]]
    (default: tP_2_errors, examples/plinnar/tP_2_errors.inp, no extra keys)
"""
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def load_lists(path):
    lists, cur = {}, None
    for line in path.read_text().splitlines():
        f = line.split()
        if not f or f[0].startswith('#'):
            continue
        if f[0] == 'LIST':
            cur = {'name': f[1], 'tth': []}
        elif f[0] in ('LATTICE', 'GROUP', 'CELL', 'NIGGLI', 'WAVE', 'ZERO', 'VARIANT', 'LINES'):
            cur[f[0]] = ' '.join(f[1:])
        elif f[0] == 'END':
            lists[cur['name']] = cur
        else:
            cur['tth'].append(float(f[0]))
    return lists


def plinnar_input(p, n_lines=25, keys=''):
    cell = p['CELL'] if isinstance(p['CELL'], str) else ' '.join('%.4f' % x for x in p['CELL'])
    out = ['%s  %s  %s' % (p['name'], p['LATTICE'], cell)]
    out += ['%12.5f' % t for t in p.get('tth', p.get('lines'))[:n_lines]]
    out.append('%12.5f' % 0.0)
    out.append('CHOICE=3,WAVE=%.6f,' % float(p['WAVE']))
    out.append('VOL=2000.,CEM=25.,%sEND*' % keys)
    return '\n'.join(out) + '\n'


def reported_cell(cnd):
    """The refined cell (a, b, c, alpha, beta, gamma) of the last refined block of a
    condensed listing (.cnd), or None."""
    cell = {}
    for line in cnd.splitlines():
        for edge, angle in (("A", 3), ("B", 4), ("C", 5)):
            if line.startswith("   %s =" % edge):
                cell[edge] = float(line[6:16])
                cell[angle] = float(line[37:47])
    if len(cell) != 6:
        return None
    return (cell["A"], cell["B"], cell["C"], cell[3], cell[4], cell[5])


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else 'tP_2_errors'
    target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / 'examples' / 'plinnar' / (name + '.inp')
    keys = sys.argv[3] if len(sys.argv) > 3 else ''
    lists = load_lists(ROOT / 'indexing' / 'data' / 'peak_lists.txt')
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_text(plinnar_input(lists[name], keys=keys))


if __name__ == '__main__':
    main()
