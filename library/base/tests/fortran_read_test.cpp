#include <gtest/gtest.h>
#include "base/fortran_read.h"
