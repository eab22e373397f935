// pilot: a small GUI program on the kit, driven from start to exit by the tests.
#pragma once

// Runs the program until the user quits; returns its exit code (0, or 1 when
// its resources do not load).
int pilot_run();
