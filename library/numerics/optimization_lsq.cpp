#include "numerics/optimization_lsq.h"
