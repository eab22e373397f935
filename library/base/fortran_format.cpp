#include "base/fortran_format.h"
