#include "text/string_utilities.h"
