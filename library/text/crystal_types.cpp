#include "text/crystal_types.h"
