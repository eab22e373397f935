#include <gtest/gtest.h>

#include "map_calc/dnslfft.h"

TEST(Dunsil, Lmod) {
  EXPECT_EQ(dnslfft::lmod(-1, 64), 63);
  EXPECT_EQ(dnslfft::lmod(64, 64), 0);
  EXPECT_EQ(dnslfft::lmod(130, 64), 2);
}
