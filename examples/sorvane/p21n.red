Random P 21/n structure, synthetic data with absences and redundancy
INPFIL p21n.hkl
OUTFIL p21n
! a b c alpha beta gamma, then the wavelength
CELL 7.3100 11.6200 8.9400 90.00 97.40 90.00
WAVE 0.71073
SPGR P 21/n
HKL_T 0
WARN 0.25
