// Tests of the group of k, the star of k and the equivalence of k-vectors.
#include "reflections/propagation_vectors.h"

#include <gtest/gtest.h>

#include "base/units.h"
#include "group_fixture.h"
#include "reflections/reflections_utilities.h"

namespace {
}  // namespace
