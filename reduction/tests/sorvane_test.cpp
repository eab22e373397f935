#include <gtest/gtest.h>
TEST(Sorvane, Placeholder) {}
