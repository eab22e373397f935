#include "text/io_messages.h"
