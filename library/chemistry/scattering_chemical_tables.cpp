#include "chemistry/scattering_chemical_tables.h"
