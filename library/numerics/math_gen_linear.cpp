#include "numerics/math_gen.h"
