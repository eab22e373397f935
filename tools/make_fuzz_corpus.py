#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/corpus/<target>/).

Every seed is a small input in the layout its reader expects, written here so
that the fuzzers start from files that reach deep into the readers. Run from
anywhere; it rewrites the folders it owns.
"""
import pathlib
import shutil

top = pathlib.Path(__file__).resolve().parent.parent
out = top / "fuzz" / "corpus"
fixtures = top / "library" / "patterns" / "tests" / "data"


def block_of_ten(values):
    lines = []
    for k in range(0, len(values), 10):
        lines.append("".join("%8.1f" % v for v in values[k:k + 10]))
    return "\n".join(lines) + "\n"


seeds = {
    "numbers": {
        "plain": "1 2.5 -3 4E2 -5.5e-3\n",
        "deviations": "1.234(5) 12(3) -0.5(12) 3.1415926(2)\n5.4309(1) 90 120.0(1)\n",
        "lists": "1,2,,3*4.5 'text' / 9\n2*1.0, -7 1e38 nan inf\n",
        "words": "  cell   5.43 5.43 5.43   90 90 90  \n",
    },
    "keywords": {
        "cfl": "TITLE silicon\n! a comment\n# another\nCELL 5.4309 5.4309 5.4309 90 90 90\n"
               "SPGR F d -3 m\nWAVE 1.5406(2) 1.5444(3)\nATOM Si 0.125 0.125 0.125 0.5\n"
               "KVEC  0.5 0 0.5\n",
        "blank": "\n\n   \n",
        "values": "cell 1.0(1) 2.0(2) 3 90 90 120\nc 1 2 3\n",
    },
    "findfmt": {
        "atoms": "1IFFF\n  1 0.125 0.25 0.5\n  2 -.5 1E-2 3\n! comment\n\n  3 1 2 3\n",
        "texts": "4FF\nSi1 0.1 0.2\nO  0.3 0.4\n",
        "ints": "II\n1 2\n-3 +4\n",
    },
    "fortran_read": {
        "ints": "(2i5,f8.3)\n   12   -3  12.345\n1 2 3\n4 5\n",
        "reals": "(f8.3,a4,e12.4,bz,i3)\n  12345 abc  1.5E2       1 \n1.5 'a b' 2*3\n",
        "tabs": "(t10,i3,tl5,f4.1,tr2,a,3x)\n123456789012345678901234567890\n1,,2/\n",
        "group": "(2(i3,1x),2p,f6.2)\n  1   2 123456\n",
    },
    "fortran_format": {
        "cell": "(1x,'Cell:',3F10.4,2x,A)\n\x01\x00\x00\xa0\x40\x01\x00\x00\xb0\x40\x04\x03abc",
        "repeat": "(3(i5,1x),/,2es12.4e3,g10.3,l2)\n\x00\x07\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\xf0\x3f\x03\x01",
        "text": "(78('+'),t5,'x',tl2,a3,sp,f8.2)\n\x04\x02ab\x01\x00\x00\x80\xbf",
    },
    "operators": {
        "p21c": "x,y,z\n-x,y+1/2,-z+1/2\n-x,-y,-z\nx,-y+1/2,z+1/2\n",
        "magnetic": "msym -x,-y,z,+1\nu,v,w,-1\n_2.556\n",
        "hexagonal": "-y,x-y,z+1/3\nx-y,x,z+1/6\n-x+1/2,y,-z\n",
    },
    "spacegroup": {
        "hm": "P 21/c\nF d -3 m\nR -3 c:H\nI 41/a m d\nP 63/m m c\n",
        "hall": "-P 2ybc\nF 4d 2 3 -1d\n-R 3 2\"c\nP 61 2 (0 0 -1)\n",
        "numbers": "1\n14\n230\n227:2\n",
    },
    "patterns": {
        "free": "FREE\nfree title\n10.0 0.5 12.0\n100 200 300 400 500\n",
        "free_bank": "FREE\nt\nBANK 1 5 1 CONST 1000 5 0 0\n1 2 3 4 5\n",
        "xysigma": "XYSIGMA\nXYDATA\nTITLE xys\nINTER   1.0000  1.0000  2 0.10000\nTEMP 300\nl5\nl6\n"
                   "1.0 10 1\n1.2 12 1\n1.4 14 1\n1.6 16 1\n",
        "xy": "XYSIGMA\n1 2\n2 3\n3 4\n",
        "time": "TIMEVARIABLE\nTime title\nl2\nl3\nl4\n10.0 1.0 14.0\n"
                "   1.0     100.0   2.0     100.0   1.0      50.0   4.0     400.0   2.0     200.0\n",
        "gsas_esd": "GSAS\nESD title\nBANK 1 4 1 CONST 202.500 5.000 0 0 ESD\n"
                    "   100.0    10.0   110.0    11.0   120.0    12.0   130.0    13.0\n",
        "gsas_std": "GSAS\nSTD\nBANK 1 4 1 CONS 1000 5 0 0\n  2  100  3  200  1  300  2  400\n",
        "gsas_fxye": "GSAS\nt\nBANK 1 3 3 CONS 50.0 0.1 0 0 FXYE\n50.0 120.0 11.0\n50.1 130.0 12.0\n50.2 140.0 13.0\n",
        "gsas_alt": "GSAS\nALT\nBANK 1 2 1 RALF 32000 64 32000 0.0006 ALT\n   32000.0     100.0      10.0   32064.0     120.0      11.0\n",
        "isis": "ISIS\nTwo banks\nfac_y 10\nBANK 1\n1000 1 0.1\n! c\n1010 2 0.2\n1020 3 0.3\nBANK 2\n2000 5 0.5\n2020 6 0.6\n",
        "j5c": "J5C\nJ5C title\n" + " " * 16 + "      50\n   10000\n  110.0 120.0 130.0\n 0 -1000\n",
        "j5cold": "J5COLD\n10.0 0.1 10.4\n  1 100.0  2 110.0  3 120.0\n  4 130.0  5 140.0\n",
        "j5e": "J5E\nline1\nABC\nDEF\n        12345          15000                                                   50   300000        0   301500\n"
               "  12\n" + block_of_ten([100 + k for k in range(12)]) + "end\n",
        "h73": "H73\nH73 title\nl2\nl3\n     3     295000    296000    0     10000      5000\n"
               "      10.0       0.5      11.0\n10 20 0\n",
        "h73_sigma": "H73\nH73 title\nl2\nl3\n     3     295000    296000    1     10000      5000\n"
                     "      10.0       0.5      11.0\n10 20 30\n1 2 3\n",
        "dmc": "DMC\nDMC title\nline 2\n10.0 0.1 11.9\n" + block_of_ten([100 + k for k in range(20)]),
        "dmc_sigma": "HRPT\nDMC title\nline 2\n10.0 0.1 10.9\n" + block_of_ten([100 + k for k in range(10)])
                     + block_of_ten([3.0] * 10),
        "nls": "NLS\n  ! NLS title\n! comment\n1.0 0.5 3.0\n" + block_of_ten([1, 2, 3, 4, 5]) + block_of_ten([1, 1, 1, 1, 1]),
        "csv": "PANALYTICAL.csv\n[Measurement conditions]\nTitle 1,Quartz\nK-Alpha1 wavelength,1.54060\n"
               "K-Alpha2 wavelength,1.54443\nRatio K-Alpha2/K-Alpha1,0.5\nData angle range,10.0000,10.0400\n"
               "Scan step size,0.02\nNo. of points,3\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n10.04,7\n",
        "jcp": "PANALYTICAL.jcp\nJCP title\n##$WAVELENGTH ALPHA1=1.5406\n## FIRSTX=10.0\n## LASTX= 10.06\n"
               "## DELTAX=0.02\n## NPOINTS=4\n## XYDATA= X++<Y..Y>\n    10000      5000      5001      5002      5003\n## END=\n",
        "xrdml": "PANALYTICAL.xrdml\n<sample>\n<id>S1</id>\n</sample>\n<kAlpha1 unit=\"Angstrom\">1.5405980</kAlpha1>\n"
                 "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n"
                 "<endPosition>11.0</endPosition>\n</positions>\n<intensities unit=\"counts\">  5 7 9  </intensities>\n",
        "uxd": "SOCABIM\n_2THETA=10.0\n_STEPSIZE=0.02\n_COUNTS\n   1   2   3   4   5   6   7   8\n",
        "uxd_pairs": "SOCABIM\n_STEPTIME=2.0\n_2THETA=5\n_STEPSIZE=0.1\n_2THETACPS\n5.0\t10.0\n5.1\t0\n",
    },
    "pendrask_bgr": {
        "coded": "! a comment\n\n   12.5\n10.0 100.0 11.0\n",
        "plain": "10.0 120.5\n20.0 110.25\r\n  30.0   90.0  \n",
        "mixed": "5 1 2 3\n15.5 200 0.0\nx 1\n35.5 1.5E2 21.0\n",
    },
    "background": {
        "pol": "POL\nbackground title\nline 2\n100\n-2.5\n0.01\n",
        "inter": "INT\nbackground title\nline 2\n10 50\n40.5 60\n! comment\n80 55\n110 40\n",
        "inter_step": "INTC\nt\nl2\n5 20\n60 30\n120 10\n",
    },
    "zkf": {
        "phases": "TITLE two salts\nPATT_1 XRAY_2THE 1.5406 1.5444 0.5 5 150\nPHASE_1 NaCl\n"
                  "CELL 5.64(1) 5.64 5.64 90 90 90\nSPGR F m -3 m\nATOM Na1 Na+ 0 0 0 0.5(2) 1\n"
                  "ATOM Cl1 Cl- 0.5 0.5 0.5\nU_IJ 0.01(1) 0.01 0.01 0 0 0\nPHASE_2 Corundum\n"
                  "CELL 4.759 4.759 12.99 90 90 120\nSPGR R -3 c\nATOM Al1 Al3+ 0 0 0.3523(2)\n"
                  "B_IJ 0.3 0.3 0.4 0.15 0 0\nCMDL -v\n",
        "molecules": "CELL 6 7 8 90 90 90\nSPGR P 21 21 21\nATOM Na1 Na 0.1 0.2 0.3 0.5 1 2.5 1\n"
                     "BETA 0.001 0.002 0.003 0 0 0\nMOLE 3 water C\nO1 O 0 0 0\nH1 H 0.96 0 0\n"
                     "H2 H -0.24 0.93 0\nXYZ_FRAME 0.2 0 0, 0 0.2 0, 0.1 0.1 0.1\n"
                     "MOLEX 1 ion C\n 0 0 0 0 0 0 x NON\n 0 0 0 0 0 0\nK1 K 0 0 0\n",
        "jobs": "Title  Quartz\nNPATT 3\nPATT_1 NEUT_TOF 7476.5 -2.5 5000 20000\n"
                "PATT_2 XRAY_ENER 6.199 0 20 60\nPATT_3 NEUT_2THE 1.54 0 0 10 150\n"
                "CELL 4.9 4.9 5.4 90 90 120\nSPGR P 32 2 1\nATOM Si1 Si 0.47 0 0.333 0.4\n"
                "WAVE 1.54\nRNGSL 0.1 0.6\nTRANS 1 0 0 0 1 0 0 0 1 0 0 0\n",
    },
    "cif": {
        "rutile": "data_global\n_publ_section_title\n;\n'Rutile'\n;\ndata_rutile\n_cell_length_a 4.5937(2)\n"
                  "_cell_length_b 4.5937(2)\n_cell_length_c 2.9587(3)\n_cell_angle_alpha 90\n"
                  "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'P 42/m n m'\n"
                  "_chemical_formula_sum 'Ti O2'\n_diffrn_radiation_wavelength 0.71073\n_cell_formula_units_Z 2\n"
                  "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                  "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n"
                  "Ti1 Ti4+ 0 0 0 0.0063(2) 1\nO1 O2- 0.3048(4) 0.3048(4) 0 0.0075 1.0\n"
                  "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                  "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n_atom_site_aniso_U_23\n"
                  "O1 0.0075(3) 0.0075(3) 0.0045(4) -0.0025(3) 0 0\n",
        "modern": "data_x\r\n_cell_length_a 5\r\n_cell_length_b 6\r\n_cell_length_c 7\r\n_cell_angle_beta 100(1)\r\n"
                  "_space_group_name_H-M_alt 'P 1 21/c 1'\r\n_space_group_name_Hall '-P 2ybc'\r\n"
                  "loop_\r\n_space_group_symop_id\r\n_space_group_symop_operation_xyz\r\n1 x,y,z\r\n"
                  "2 \"-x, y+1/2, -z+1/2\"\r\n3 -x,-y,-z\r\n4 x,-y+1/2,z+1/2\r\nsave_frame\r\n_a 1\r\nsave_\r\n"
                  "loop_\r\n_atom_site_label\r\n_atom_site_fract_x\r\n_atom_site_fract_y\r\n_atom_site_fract_z\r\n"
                  "_atom_site_B_iso_or_equiv\r\nC1 0.1 0.2 0.3 1.5\r\nC2 0 0 0 ?\r\n",
        "syntax": "data_a\n_title 'it''s' # comment\n_text\n;line one\nline two\n;\nloop_ _p _q 1 2 3 4\n"
                  "data_b\n_cell_length_a 3\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'-x,-y,-z'\n"
                  "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                  "Na1 0.3333 0.6667 0\n",
    },
    "shx": {
        "ins": "TITL test in P2(1)/c\nCELL 0.71073 7.5 8.25 10.1 90 101.5 90\nZERR 4 0.001 0.002 0.003 0 0.01 0\n"
               "LATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nSFAC C H N O\nUNIT 24 40 4 8\nL.S. 10\nFVAR 1.0 0.6\n"
               "REM a remark\nO1 4 0.1 0.2 0.3 11.0 0.02 0.03 0.04 =\n   0.001 0.002 0.003\n"
               "C1 1 10.5 0.25 0.3 21.0 0.025\nH1 2 0.6 0.7 0.8 -21.0 -1.2 ! riding\nN1 3 0.5 0.0 0.5 10.5\n"
               "HKLF 4\nEND\nQ1 1 0.1 0.1 0.1 11.0 0.05 1.2\n",
        "res": "TITL r\nCELL 1.54178 12 12 12 90 90 90\nZERR 8 0 0 0 0 0 0\nLATT -4\nSYMM -X,-Y,Z\n"
               "SYMM -X,Y,-Z\nSFAC C 2.31 20.84 1.02 10.21 1.59 0.57 0.87 51.65 0.22 0.0 0.0 0.0 1.0 12.0\n"
               "SFAC O\nUNIT 8 8\nFVAR 0.5 0.3 0.7\nFVAR 0.2\nC1 1 0 0 0 10.5 0.1\nO1 2 31.0 -41 0.3333 0.5 0.02\nEND\n",
    },
    "kres": {
        "pilot": (top / "kit" / "tests" / "pilot" / "pilot.kres").read_text(),
        "fields": (top / "kit" / "tests" / "fields" / "fields.kres").read_text(),
    },
    "trelisk": {
        "example": (top / "examples" / "trelisk" / "rigid_bodies.zkf").read_text(),
        "cartesian": "CELL 10 10 10 90 90 90\nMOLEX 3 c C\n0.5 0.5 0.5 10 20 30 E TLS\n0 0 0 0 0 0\n"
                     "0.01 0.01 0.01 0 0 0\n0 0 0 0 0 0\n0.1 0.1 0.1 0 0 0\n0 0 0 0 0 0\n"
                     "0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0\n"
                     "C1 C 0 0 0\nC2 C 1.5 0 0\nO3 O 2 1.2 0 2 1 0 VARY\n1 1 1\n"
                     "XYZ_Frame 0.1 0 0 0 0.1 0 0 0 0\nmole 2 s S\nA1 C 0 0 0\nA2 C 1.4 90 45\n",
    },
    "zandrel": {
        "mnwo4": (top / "examples" / "zandrel" / "mnwo4.sat").read_text(),
        "dlist": "TITLE d list\nSPGR I\nCELL 5 5 5 90 90 90\nTOFTOL 10000 20\nK_RANGE 0 0.5 0 0.5 0 0.5\n"
                 "K_DIV 10 10 10\nD_LIST 3\n 4.1\n 3.2\n 2.5\nNSOL 5\nHARMONIC 1\nLONG-OUTPUT\n",
    },
    "muldex": {
        "supercell": (top / "examples" / "muldex" / "supercell_213.sat").read_text(),
        "kvector": (top / "examples" / "muldex" / "kvector_mono.sat").read_text(),
        "pic": "# Selected points\n# 2theta intensity\n20.0 100\n21.0 120\n",
        "trials": "trials\n3 0.02 5 2 1 0\n4.1,5.3,3.7,90,95,90,1.5406\n0.2\n! between\n0.25\n0.31\n2 2 2\n"
                  "50 2\n0.05 0.05 0.05 0 1 0\n",
    },
    # Irvanta: the example and a file with every keyword the reader knows.
    "irvanta": {
        "mnp": (top / "examples" / "irvanta" / "mnp.smb").read_text(),
        "keywords": "TITLE two vectors\nSPGR  I 41/a m d\nKVEC 0.5 0 0.25 X\nKVEC 0 0 0 GM\nBASIR POLAR\n"
                    "ATOM Fe1 Fe 0 0 0\nATOM O1 O 0 0.25 0.125\n",
    },
    # Dunsil: control file, reflections file and atoms file, separated by "====".
    "dunsil": {
        "rutile": (top / "examples" / "dunsil" / "rutile.inp").read_text().replace("rutile.", "job.") + "====\n" +
                  "".join((top / "examples" / "dunsil" / "rutile.fou").read_text().splitlines(keepends=True)[:30]) +
                  "====\n" + (top / "examples" / "dunsil" / "rutile.atm").read_text(),
        "layouts": "titl\ncell 5 6 7 80 95 110\nspgr p -1\nfour aabb\nform h k l a b\ntran matr 1 0 0\n0 1 0\n"
                   "0 0 1\nrefl sran 0.1 0.6\nrefl sigm 2\ngrid 16 16 16\nf000 10 2\natom c1 0.1 0.2 0.3 0.5\n"
                   "list dist 1 3\nlist atom\nscan 5\nfile bin x\nfile fou job.fou\nend\n====\n"
                   "title\n1 0 0 3 4\n0 1 0 -1 2\n0 0 1 5 0\nPhase\n1 1 1 2 2\n2 0 0 1 1\nPhase 2\n0 0 0 0 0\n"
                   "====\n",
    },
}

for target, files in seeds.items():
    d = out / target
    shutil.rmtree(d, ignore_errors=True)
    d.mkdir(parents=True)
    for name, text in files.items():
        (d / name).write_bytes(text.encode("latin-1") if isinstance(text, str) else text)

# Seeds from the bundled examples: Sorvane's control file (first byte: the
# kind of reflection file, 0 the examples' kind) and the head of its
# reflections, Bextral's input.
sorvane = out / "sorvane"
shutil.rmtree(sorvane, ignore_errors=True)
sorvane.mkdir(parents=True)
(sorvane / "control").write_bytes(b"\x00" + (top / "examples" / "sorvane" / "p21n.red").read_bytes())
hkl = (top / "examples" / "sorvane" / "p21n.hkl").read_bytes().splitlines(keepends=True)
(sorvane / "reflections").write_bytes(b"\x00" + b"".join(hkl[:40]))
# Malformed inputs for every reader (first byte: the kind of reflection file).
for name, data in {
    "malformed_one_byte": b"\x01",
    "malformed_twin_nul": b"\x00TWIN\nTWIN_mat\n\x00",
    "malformed_format": b"\x03title\n(((\n\n   1   2",
    "malformed_open_format": b"\x07#\n(3i4,i4\n\n1\n",
    "malformed_huge_values": b"\x02     1  1e30  nan  0.000 1e40 -1e40\n",
    "malformed_short_lines": b"\x01 1 2 3 4\n5\n1.5 2.5 3.5 4 5",
    "malformed_long_number": b"\x08" + b"9" * 300 + b"\n",
    "malformed_keywords": b"\x00KVEC\nCELL 0 0 0 0 0 0\nWAVE -1\nHKL_T 99999999999\nTRANSF 1e39\n",
}.items():
    (sorvane / name).write_bytes(data)
bextral = out / "bextral"
shutil.rmtree(bextral, ignore_errors=True)
bextral.mkdir(parents=True)
(bextral / "ortho").write_bytes((top / "examples" / "bextral" / "ortho.bxr").read_bytes())
# The files Bextral's program reads besides its input (the first line names the reader).
bextral_exports = out / "bextral_exports"
shutil.rmtree(bextral_exports, ignore_errors=True)
bextral_exports.mkdir(parents=True)
(bextral_exports / "ini").write_text(
    "ini\n! Setting file for BEXTRAL\n \n[BEXTRAL WINDOW]\nx_pos = 0.15\ny_pos = 0.05\nwidth = 0.70\nheight = 0.45\n \n"
    "[QUORVEL]\ncreate_PCR_input_file=y\nirf_file=/tmp/My Runs/D2B.IRF\n \n[CRYSFIRE]\ncreate_CRY_input_file=y\n\n[EXPO]\n"
    "create_expo_input_file=y\nspace_group= P 21/c\nstructure=quartz\ncell_content=Si3 O6\n")
(bextral_exports / "irf").write_text("irf\nD2B\nJOBT neutrons\nTHRG 5 0.05 160\nCTHM 0\nRKK 0.8\nGEOM SYNC 0.95\n"
                                     "PROF 5 0.1 0.7 0.2\nASYM 0.01 0.02 0.03\nWAVE 1.594 1.594 0.0\n0.1 -0.2 0.3 0 0 0\n")
(bextral_exports / "background").write_text("background\n! 2theta y\n 10.0 55.5\n# none\n 170 60\n 20\n")
(bextral_exports / "ucp").write_text(
    "ucp\n BEXTRAL CONDENSED RESULTS: \n   . input  file: x.BXR\n   . output file: x.ind\n   . INSTRM:  0\n"
    "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift       M(N)       F(N)"
    "       N     IMP\n" + "-" * 125 + "\n"
    "  3.2498  3.2498  5.2066  90.000  90.000 120.000    Hexag.        47.62       0.0200       46.3       67.5"
    "      20       0\n"
    "  7.1000  9.3000  8.2000  90.000 104.500  90.000    Monocl.      523.10      -0.0100       20.0       30.0"
    "      20       0\n")
# Plinnar's input: two problems (the second without header lines), a file
# without its END* card, and a resolution file (the target reads both kinds).
plinnar = out / "plinnar"
shutil.rmtree(plinnar, ignore_errors=True)
plinnar.mkdir(parents=True)
(plinnar / "two_problems").write_text(
    "! DATA FILE: x.dat\n! INSTRM:  1\nTEST CELL\n 21.070 a1\n 29.971\n 36.925 x 1.0 2.0\n 42.899 b 3 4 5\n0\n"
    "CHOICE=3, WAVE=1.5405981, VOL=-1000,\nDENS=2.1, MOLW=100., CONTINUE=1,\nEND*\n"
    "SECOND\n0.0148\n0.0296\n-1\nC HOICE = 0, USE=25,END*\n")
(plinnar / "no_end").write_text("NO END CARD\n10.0\n20.0\n0\nCHOICE=3,\n")
(plinnar / "irf").write_text("! resolution\nJOBT XRAY\nTHRG 5 0.02 120\nGEOM psd 120.5\nPROF 6 0.1 0.2 0.3\n"
                             "WAVE 1.5406 1.5444 0.5\n0.01 -0.02 0.03 0.04 0.05 0.06\n")
# Plinnar's settings file: as the end dialog writes it, with the EXPO values,
# and with keys in other cases and values out of their ranges.
plinnar_ini = out / "plinnar_ini"
shutil.rmtree(plinnar_ini, ignore_errors=True)
plinnar_ini.mkdir(parents=True)
(plinnar_ini / "written").write_text(
    "! Setting file for PLINNAR\n \n[PLINNAR_Window]\nx_pos = 0.15\ny_pos = 0.05\nwidth = 0.70\nheight = 0.45\n \n"
    "[QUORVEL]\ncreate_PCR_input_file=y\nIRF_file=none.irf\n \n[CRYSFIRE]\ncreate_CRY_input_file=y\n[EXPO]\n"
    "create_expo_input_file=y\nspace_group=P 21 21 21\nstructure=struct\ncell_content=C4 H9 O6 N1\n")
(plinnar_ini / "bounds").write_text("X_POS = 0.6\nwidth=-0.5\nY_POS=0.05\nHeight = 0.99\n!structure=abc\n"
                                    "Create_Pcr_Input_File=\ncreate_EXPO_input_file = yes\ncell_content=\n")

# Seraphy's input: card images of problems built from the shared peak lists
# (2-theta, d and Q lines; given zones; trial lattices), each closed by END.
def seraphy_lists():
    lists, cur = {}, None
    for line in (top / "indexing" / "data" / "peak_lists.txt").read_text().splitlines():
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        if w[0] == "LIST":
            cur = lists.setdefault(w[1], [])
        elif w[0][0].isdigit() and cur is not None:
            cur.append(float(w[0]))
    return lists


def seraphy_cards(title, values, card1="", card2="", extra=()):
    lines = [title, card1, card2]
    for k in range(0, len(values), 8):
        lines.append("".join("%10.5f" % v for v in values[k:k + 8]))
    lines.append("")
    lines += list(extra)
    lines.append("END")
    return "\n".join(lines) + "\n"


import math
sl = seraphy_lists()
tth = sl["tP_2_exact"]
d = [1.5406 / (2 * math.sin(math.radians(t / 2))) for t in tth]
seraphy = out / "seraphy"
shutil.rmtree(seraphy, ignore_errors=True)
seraphy.mkdir(parents=True)
(seraphy / "two_theta").write_text(seraphy_cards("TETRAGONAL", tth))
(seraphy / "d_values").write_text(seraphy_cards("D SPACINGS", d))
(seraphy / "q_values").write_text(seraphy_cards("Q VALUES", [1e4 / x / x for x in d],
                                                card2="%10.5f" % 0.02 + " " * 30 + "%10.5f" % 25))
(seraphy / "zones").write_text(seraphy_cards("GIVEN ZONES", sl["oP_1_exact"], card1=" " * 30 + " 1",
                                             extra=["     187.5     268.6       0.1       9.0",
                                                    "     187.4     369.5      0.08",
                                                    "     268.4     369.4"]))
(seraphy / "lattices").write_text(seraphy_cards("TRIAL LATTICES", sl["mP_1_exact"], card1=" " * 42 + " 2",
                                                extra=["      6.01      7.10      8.20     90.00    104.52     90.00",
                                                       "    369.38    268.36    187.56"]))
lumbrix = out / "lumbrix"
shutil.rmtree(lumbrix, ignore_errors=True)
lumbrix.mkdir(parents=True)
cdr = (top / "examples" / "lumbrix" / "P21C.CDR").read_text()
(lumbrix / "control").write_text("cdr\n" + cdr)
(lumbrix / "blocks").write_text("cdr\n" + cdr.replace("&CONTROL /", "&CONTROL KARLE=1, IFOU=1, NSET=3 /") +
                                "MODE\n 2\n 1 0.1 0.2 0.3 1.0\n 3 0.5 0.25 0.125 0.5\nMASK\n 2\n 1 0 2 30.5 90\n 0 2 0 12.0 180\n")
hkl = (top / "examples" / "lumbrix" / "P21C.HKL").read_text().splitlines(keepends=True)
(lumbrix / "reflections").write_text("hkl\n" + "".join(hkl[:40]))
(lumbrix / "averaged").write_text("asu\n    1    2    3      100.25        1.50\n   -1    0    4       12.00        0.75\n")

# Spagorn: the reflection files (first line: the layout) and the control file.
spag = out / "spagorn"
shutil.rmtree(spag, ignore_errors=True)
spag.mkdir(parents=True)
spag_hkl = (top / "examples" / "spagorn" / "p21c.hkl").read_text().splitlines(keepends=True)
(spag / "shelx").write_text("0\n" + "".join(spag_hkl[:30]) + "   0   0   0    0.00    0.00\n")
(spag / "free").write_text("1\n1 2 3 100.0 2.0\n  -1,0,4,\n55.5 1.5\n2 2 2 7 1\n")
(spag / "powder").write_text("p\nPattern#1 Lambda: 1.5406 CELL: 5 6 7 90 90 90\n  6   SPGr: P n m a   <- group\n"
                             "1 0 0 2 100.0 1.0 10.00 0.10\n1 1 0 4 50.0 1.0 14.00 0.10\n1 1 1 8 20.0 1.0 17.00 0.10\n"
                             "2 0 0 2 30.0 1.0 20.15 0.10\n2 1 0 8 10.0 1.0 21.20 0.10\n2 1 1 8 10.0 1.0 24.00 0.10\n")
(spag / "cif_loop").write_text("2\ndata_I\n_diffrn_radiation_wavelength 0.71073(2)\n_symmetry_cell_setting Trigonal\n"
                               "loop_\n _refln_index_h\n _refln_index_k\n _refln_index_l\n _refln_F_squared_calc\n"
                               " _refln_F_squared_meas\n _refln_F_squared_sigma\n _refln_observed_status\n"
                               "2 0 0 1505.76 1436.12 41.04 o\n-4 1 0\n 206.70 156.32 19.60 o\n")
(spag / "cif_two_line").write_text("2\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n_refln_F_squared_meas\n"
                                   "_refln_F_squared_sigma\n_refln_nonius_diffracted_cos_cstar\n"
                                   "   1    2    3  4550000   25000\n0.1 0.2\n  -2    0    4123456.781234.5678\n0.3 0.4\n"
                                   "_publ_section_title 'unclosed\n")
(spag / "cif_header").write_text("cif\ndata_x\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
                                 "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 120\n"
                                 "_symmetry_space_group_name_H-M 'P 63/m m c'\n_diffrn_radiation_wavelength 1.5406\n")
spag_control = out / "spagorn_control"
shutil.rmtree(spag_control, ignore_errors=True)
spag_control.mkdir(parents=True)
(spag_control / "example").write_text((top / "examples" / "spagorn" / "p21c.zkf").read_text())
(spag_control / "full").write_text("! comment\nTITL  my crystal\nFILE data/x.hkl\nsyst t\nCENT X\nTHRE 5\nNSIG 2.5\n"
                                   "LAMB 0.7107\nCELL 5 6 7 90 95.5 90\nHKL_ 1\nPOWD\nANGM 60, rest\nDFWH 2\n")
(spag_control / "blank_system").write_text("TITL x\nSYST \n")
(spag_control / "short_cell").write_text("CELL 1 2 3 90\nWAVE 1.54\n")

# Binary and file-based seeds.
inst = out / "instrument"
shutil.rmtree(inst, ignore_errors=True)
inst.mkdir(parents=True)
shutil.copy(fixtures / "instrument" / "test_4circle.geom", inst / "four_circle")
(inst / "minimal").write_text("NAME D19\nWAVE 1.2\nDIM_XY 100 100 2 2\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n"
                              "DET_ALPHAS\n1 1\n1 1\n")
numor = out / "numor"
shutil.rmtree(numor, ignore_errors=True)
numor.mkdir(parents=True)
(numor / "plain").write_bytes(b"j31\n" + (fixtures / "instrument" / "004521").read_bytes())
(numor / "j2").write_bytes(b"j2\n" + (fixtures / "instrument" / "004521").read_bytes())
(numor / "packed").write_bytes(b"Z\n" + (fixtures / "instrument" / "004521.Z").read_bytes())
# Vexmira-2006's 2D-detector mode: the first byte chooses J2, J31 or J47.
numors2d = out / "vexmira2006_numors"
shutil.rmtree(numors2d, ignore_errors=True)
numors2d.mkdir(parents=True)
run_4521 = (fixtures / "instrument" / "004521").read_bytes().replace(b"    4521       1", b"     101       1")
(numors2d / "j2").write_bytes(b"\x00" + run_4521)
(numors2d / "j31").write_bytes(b"\x01" + run_4521)
(numors2d / "j47").write_bytes(b"\x02" + run_4521)
# Dunsil's binary map as Dunsolo reads it: a whole 2 x 2 x 2 map with one peak.
import struct


def binmap_seed():
    def rec(b):
        return struct.pack("<i", len(b)) + b + struct.pack("<i", len(b))
    f = rec(b"A seed map".ljust(80)) + rec(b"04.04")
    f += rec(struct.pack("<6f", 4, 4, 4, 90, 90, 90) + bytes(228 - 24))
    f += rec(b"P 1".ljust(20) + bytes(68764))
    f += rec(struct.pack("<i", 0)) + rec(b"")
    f += rec(b"a.inp".ljust(150) + b"a.bin".ljust(150) + b"a.fou".ljust(150) + b"".ljust(150) +
             struct.pack("<9i", 1, 2, 3, 4, 0, 0, 5, 0, 0) + struct.pack("<i", 0) + struct.pack("<2f", 0, 0))
    f += rec(struct.pack("<2fi3fi", 0, 1, 1, 0, 0.5, 0, 1))
    f += rec(struct.pack("<3i2f9f", 2, 2, 2, 1, 8, 0, 1, 0, 1, 0, 1, .5, .5, .5))
    f += rec(struct.pack("<2f", 4.5, 2.3))
    v = 1
    for _ in range(4):
        f += rec(struct.pack("<2f", v, v + 4))
        v += 1
    return f + rec(struct.pack("<i", 1)) + rec(bytes(292))


binmap = out / "dunsil_binmap"
shutil.rmtree(binmap, ignore_errors=True)
binmap.mkdir(parents=True)
(binmap / "seed.bin").write_bytes(binmap_seed())
# Vexmira-2006's settings file: the example's defaults, the same without the
# optional lines 11 and 12, and with a refinement program of another name.
vex2006 = out / "vexmira2006_set"
shutil.rmtree(vex2006, ignore_errors=True)
vex2006.mkdir(parents=True)
defaults = (top / "examples" / "vexmira-2006" / "qelvo040.set").read_text().split("\n")
(vex2006 / "defaults.set").write_text("\n".join(defaults))
(vex2006 / "no_lines_11_12.set").write_text("\n".join(defaults[:10] + defaults[12:]))
(vex2006 / "other_program.set").write_text("\n".join(defaults[:10] + ["myrefine", "xterm -e"] + defaults[12:]))
# Vexmira's plot: a flag byte (held limits, reverse order, an excluded region,
# error bars, a given first graduation), four floats (the held window, the
# region, the first graduation), then an X,Y file.
plot = out / "vexmira_plot"
shutil.rmtree(plot, ignore_errors=True)
plot.mkdir(parents=True)
for name, (flags, window, text) in {
        "computed": (0, (0, 0, 0, 0), b"10 100\n10.5 300\n11 200\n"),
        "held_inverted": (1, (5, 1, 10, -10), b"1 5\n2 6\n3 7\n"),
        "held_equal_negatives": (1, (-5, -5, -5, -5), b"1 5\n2 6\n"),
        "huge_equal": (1, (1e9, 1e9, 3e38, 3e38), b"1e9 1\n1e9 2\n"),
        "tiny_span": (0, (0, 0, 0, 0), b"1.0000001 1\n1.0000002 1.0000001\n"),
        "excluded_reverse_bars": (2 | 4 | 8, (1.5, 2.5, 0, 0), b"1 5 1\n2 60 2\n3 7 1\n"),
        "first_given": (16, (0, 0, 1e30, 0), b"12.3 1\n87.1 2\n"),
        # a given first graduation near the largest float: its frame end overflowed
        "first_given_near_float_max": (16, (0, 0, 2.68e38, 2.2e-4), b" 1\n1e9 2\n")}.items():
    (plot / name).write_bytes(bytes([flags]) + struct.pack("<4f", *window) + text)
vis = out / "vistalon"
shutil.rmtree(vis, ignore_errors=True)
vis.mkdir(parents=True)
for f in sorted((top / "examples" / "vistalon").glob("*.zvt")):
    (vis / f.name).write_text(f.read_text())
(vis / "runs").write_text("CELL 5 5 5 90 90 90\nGENR x,y,z\nGENR -x,-y,z\nATOM1000 K 0 0 0 COLOR 1 0\n{\nK 0.5 0 0\nK\n"
                          "SYMM x,y,z\nMSYM u,v,w,0\nMATOM K1 K 0 0 0 SCALE\nSKP 1 9 1 0 0 0 0 0 0\nCOLOR 1\nSKP x\n")
(vis / "views").write_text("VIEW 0 0 0\nROTXYZ 1e30 0 0\nSPHER nan 0\nROTAX 0 0 0 0\nBOX 1 0 1 0 1 0\nCONN O O 0 999\nPOLY\n")
# Last, the smallest inputs of the faults found (added, never cleared).
import runpy
runpy.run_path(str(top / "tools" / "make_fuzz_findings.py"))
for d in sorted(out.iterdir()):
    print(d.name, len(list(d.iterdir())))
