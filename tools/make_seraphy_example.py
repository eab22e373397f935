#!/usr/bin/env python3
"""Writes a Seraphy input (SERAPHY_INP.DAT) from one list of the shared peak-list
set indexing/data/peak_lists.txt: the title card, parameter card 1 with the
list's wavelength, an empty parameter card 2, the 2-theta line cards (8F10.5)
closed by a blank card, and the end card.

    make_seraphy_example.py [LIST [OUT]]   (default: oP_1_errors, examples/seraphy/SERAPHY_INP.DAT)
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


def card(fields):
    s = [' '] * 80
    for col, text in fields:
        s[col - 1:col - 1 + len(text)] = text
    return ''.join(s).rstrip()


def seraphy_input(lst):
    out = ['%s  %s  CELL %s' % (lst['name'], lst['LATTICE'], lst['CELL'])]
    # Column 1: 9 (no help texts); columns 21-30 the wavelength.
    out.append(card([(1, '9'), (21, '%10.6f' % float(lst['WAVE']))]))
    out.append('')
    tth = lst['tth'][:40]
    for i in range(0, len(tth), 8):
        out.append(''.join('%10.5f' % v for v in tth[i:i + 8]))
    out.append('')
    out.append('END')
    return '\n'.join(out) + '\n'


def main():
    name = sys.argv[1] if len(sys.argv) > 1 else 'oP_1_errors'
    target = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else ROOT / 'examples/seraphy/SERAPHY_INP.DAT'
    lists = load_lists(ROOT / 'indexing/data/peak_lists.txt')
    if name not in lists:
        sys.exit('make_seraphy_example: no list %r in the peak-list set' % name)
    tmp = target.with_suffix(target.suffix + '.tmp')
    tmp.write_text(seraphy_input(lists[name]))
    tmp.replace(target)


if __name__ == '__main__':
    main()
