#include "plotter_classic/shell/shell.h"
