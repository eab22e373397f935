#include "numerics/fft_harm.h"
