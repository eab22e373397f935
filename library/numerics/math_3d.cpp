#include "numerics/math_3d.h"
