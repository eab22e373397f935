#!/usr/bin/env python3
"""Adds the smallest inputs of the faults the fuzz targets and the hand-made bad
files found to the seed corpora (fuzz/corpus/<target>/finding_<what>), so that
every run of a target starts from them again. Written beside the seeds of
make_fuzz_corpus.py (which calls this script last); run from anywhere.
"""
import pathlib

top = pathlib.Path(__file__).resolve().parent.parent
out = top / "fuzz" / "corpus"

lumbrix_head = ("cdr\nT\nCELL\n 5 5 5 90 90 90\nLATT\n -1\nSYMM\nX,Y,Z\nCONT\n 6 4\n")
seraphy_lines = "".join("%10.5f" % v for v in (9.69, 12.855, 16.123, 18.218, 19.45, 20.674, 23.383, 25.875))

findings = {
    # A line holding only "=": a continuation joined to nothing.
    "shx": {
        "finding_equals_alone": "=\n",
        "finding_infinite_order": "CELL 1 7 7 7 90 90 90\nLATT -1\nSYMM Y,X+Y,Z\nSFAC C\nC1 1 0.1 0.2 0.3\nEND\n",
        "finding_cut_in_latt": "TITL x\nCELL 1 7 8 9 90 90 90\nZERR 4 0 0 0 0 0 0\nLATT",
    },
    "cif": {
        "finding_infinite_order": "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\nloop_\n"
                                  "_symmetry_equiv_pos_as_xyz\nx,y,z\ny,x+y,z\nxy,x,z\n",
        "finding_nan_values": "data_x\n_cell_length_a nan\n_cell_length_b 1e39\n_cell_length_c 5\nloop_\n"
                              "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                              "_atom_site_occupancy\nC1 nan 0 0 nan\n",
        "finding_cut_loop": "data_x\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\nloop_\n"
                            "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n",
    },
    "zkf": {
        "finding_nan_values": "CELL 5 5 nan 90 90 90\nSPGR P 1\nATOM C1 C 0.1 0.2 0.3 0.5 nan\n",
    },
    # A Wyckoff representative with a constant that is no int in 240ths.
    "spacegroup": {
        "finding_huge_constant": "x,100000000,z\n0,0,-1001\n",
    },
    "patterns": {
        "finding_gsas_one_channel": "GSAS\nALT\nBANK 1 1 1 RALF 32000 64 32000 0.0006 ALT\n"
                                    "   32000.0     100.0      10.0\n",
    },
    "bextral": {
        "finding_nan_wavelength": "t\n5 2 1 1 1 1 1 0\n0 0 0 0 0 0 0\nnan 0 0 0\n0 0\n20.0\n28.5\n35.1\n40.8\n45.9\n",
    },
    "plinnar": {
        "finding_huge_peak": "T\n0.01\n2.1E70\n0.03\n0.05\n0.06\n0\nIDIV=0,END*\n",
    },
    "seraphy": {
        "finding_huge_peak": "HUGE\n\n\n" + seraphy_lines[:10] + " 32.57+600" + seraphy_lines[20:] + "\n\nEND\n",
    },
    "lumbrix": {
        "finding_huge_nset": lumbrix_head + "&CONTROL NSET=2000000000 /\n",
    },
    "dunsil": {
        "finding_huge_scan": "titl t\ncell 10 10 10 90 90 90\nspgr p -1\nfour fobs\nscan 2000000000\n"
                             "file fou job.fou\nend\n====\ntitle\n1 0 0 5 5 0\n1 1 0 nan 5 0\n====\n",
    },
    "sorvane": {
        # First byte: the kind of reflection file (1, free format).
        "finding_nan_intensity": b"\x011 0 0 10 1\n1 1 0 nan 1\n2 0 0 10 1\n",
    },
    "vexmira_plot": {
        # Held window near the largest real: its graduations overflowed to infinity.
        "finding_window_near_float_max": b"\x01(k\x7f\x7f\xe6\xb1\xe6\xb1a-1e9 1\n1e9 2\n",
    },
    "trelisk": {
        "finding_cut_molex": "CELL 10 10 10 90 90 90\nMOLEX 12 benzene F\n 0 0 0 0 0 0 E NON\n 0 0 0 0 0 0\n"
                             "C1 C 0.1 0 0\nC2 C 0.2 0 0\nC3 C 0.3 0 0\nC4 C 0.4 0 0\n",
        "finding_huge_header": "CELL 10 10 10 90 90 90\nMOLE 999999 huge C\nC1 C 0 0 0\n",
    },
    # Two atoms within 0.01 of each other, the first with more positions: the
    # bond search read past the second one's.
    "vistalon": {
        "finding_one_atom_fewer_positions": "CELL 3 3 3 90 90 90\nSPACEG P -1\nATOM B Fe 0.005 0 0\n"
                                            "ATOM A Fe 0 0 0\nBOND B A 0 3\n",
    },
}

for target, files in findings.items():
    d = out / target
    d.mkdir(parents=True, exist_ok=True)
    for name, text in files.items():
        (d / name).write_bytes(text.encode("latin-1") if isinstance(text, str) else text)
    print(target, len(files))
