! Vexmira command file: the demo pattern written as X,Y and INSTRM_0 files
FILE si_demo.xys 1
SAVE_AS_XY
SAVE_AS_INSTRM_0
