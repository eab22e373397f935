! Vexmira command file: the strongest line of the demo pattern fitted as a single peak
FILE si_peak.xys 1
FIT_SINGLE_PEAK
