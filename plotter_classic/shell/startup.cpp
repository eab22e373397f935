#include "plotter_classic/shell/startup.h"

namespace vexmira {
int main_program() { return 0; }
void initialize_realwin() {}
}  // namespace vexmira
