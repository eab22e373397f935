#include "symmetry/symmetry_tables.h"
