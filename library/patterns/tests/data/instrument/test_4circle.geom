! Test four-circle with a small non-square detector
# comment lines of both kinds are skipped

INFO   Test four-circle, rotated setting, 4 x 3 detector
NAME D9-test
GEOM   1  Eulerian bisecting
BLFR z-up
DIST_UNITS mm
ANGL_UNITS deg
DET_TYPE Cylindrical ipsd 1
DIST_DET 350.5
WAVE 0.8405
DIM_XY 40.0 30.0 4 3
GAPS_DET 2.5, 3.5
UBMAT
  0.1234567  -0.0123456   0.0345678
 -0.0456789   0.1567890   0.0056789
  0.0067890  -0.0078901   0.0989012
SETTING 0 1 0  -1 0 0  0 0 1
NUM_ANG 3
NUM_DISP 1
ANG_LIMITS
   2Theta  -5.0  120.0  0.125
   Omega   -60   60     -0.5
   Chi     -180  180    0
DISP_LIMITS
   Height  -10.0  10.0  0.25
DET_OFF 0.5 -1.0 2.0
DET_ALPHAS
 1.0 1.1 1.2 1.3
 2.0 2.1 2.2 2.3
 3.0 3.1 3.2 3.3
UNKNOWN_KEY is ignored
