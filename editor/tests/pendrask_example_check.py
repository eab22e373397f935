#!/usr/bin/python3
"""Pendrask's example: examples/pendrask holds what tools/make_pendrask_example.py
writes (byte for byte), and its run-demo.sh opens the job off-screen, saves the
copy (the job as the editor writes it: Aut 1, nothing else changed) and leaves
a PNG picture of the main window.

usage: pendrask_example_check.py <project folder> <bin folder> <scratch folder>
"""
import os
import shutil
import subprocess
import sys


def main():
    top, bindir, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    made = os.path.join(scratch, 'made')
    os.makedirs(made)
    subprocess.run(['/usr/bin/python3', os.path.join(top, 'tools', 'make_pendrask_example.py'), made], check=True)
    bad = 0
    example = os.path.join(top, 'examples', 'pendrask')
    for name in ('rutile.pcr', 'rutile_xray.dat', 'rutile_neutron.dat'):
        if open(os.path.join(made, name), 'rb').read() != open(os.path.join(example, name), 'rb').read():
            print('FAIL: examples/pendrask/%s is not what the tool writes' % name)
            bad += 1
    out = os.path.join(scratch, 'demo')
    r = subprocess.run(['bash', os.path.join(example, 'run-demo.sh'), bindir, out], capture_output=True, text=True)
    print(r.stdout, end='')
    if r.returncode != 0:
        print('FAIL: run-demo.sh ended with %d\n%s' % (r.returncode, r.stderr))
        return 1
    here = os.path.join(out, 'pendrask')
    read = open(os.path.join(here, 'rutile.pcr')).read().split('\n')
    copy = open(os.path.join(here, 'rutile_copy.pcr')).read().split('\n')
    changed = [(i + 1, a, b) for i, (a, b) in enumerate(zip(read, copy)) if a != b]
    if len(read) != len(copy) or [c[0] for c in changed] != [5] or copy[4].split()[6] != '1':
        print('FAIL: the copy differs from the file read elsewhere than Aut: %s' % changed[:5])
        bad += 1
    png = open(os.path.join(here, 'pendrask.png'), 'rb').read()
    if not png.startswith(b'\x89PNG') or len(png) < 2000:
        print('FAIL: no picture of the main window')
        bad += 1
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
