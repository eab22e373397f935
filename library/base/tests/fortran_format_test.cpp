#include <gtest/gtest.h>
#include "base/fortran_format.h"
