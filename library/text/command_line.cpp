#include "text/command_line.h"
