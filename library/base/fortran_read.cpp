#include "base/fortran_read.h"
