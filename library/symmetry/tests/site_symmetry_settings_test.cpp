// Changes of setting, changes of basis and t-subgroups.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace {

// Builds groups from their symbols and passes them through setting changes, basis changes and the
// subgroup search. setting_change rewrites its group in place, so those tests keep a copy to
// compare with; similar_transf_sg and get_t_subgroups write to separate records. The outcome of a
// call is read from the global symm_error before the next call can change it. A failed build is
// reported here but does not stop the calling test.
std::unique_ptr<space_group> built(std::string_view symbol) {
  auto g = std::make_unique<space_group>();
  set_spacegroup(symbol, *g);
  EXPECT_FALSE(symm_error) << symbol << ": " << symm_error_message.str();
  return g;
}

TEST(SettingChange, OptionsAreCheckedAndFailuresChangeNothing) {
  auto g = built("P 21/c");
  const space_group before = *g;
  text<35> t1, t2;
  // One unknown target, one blank source and one unknown source, each paired with an option that
  // is accepted elsewhere.
  const char* bad[][2] = {{"IT", "XX"}, {"  ", "ML"}, {"QQ", "IT"}};
  for (const auto& b : bad) {
    setting_change(b[0], b[1], *g, t1, t2);
    EXPECT_TRUE(symm_error) << b[0] << " " << b[1];
    EXPECT_EQ(g->setting_text, before.setting_text);
    EXPECT_EQ(g->op_texts, before.op_texts);
    EXPECT_TRUE(t1.blank());
  }
  space_group none;
  setting_change("IT", "ML", none, t1, t2);
  EXPECT_EQ(symm_error_message, " Space Group Not Defined...");
}

TEST(SettingChange, EqualOptionsOnlyRewriteTheSettingText) {
  auto g = built("P 21/c");
  const space_group before = *g;
  text<35> t1, t2;
  // The lower-case "it" counts as equal to "IT", and the setting text shows it in upper case.
  setting_change("it", "IT", *g, t1, t2);
  EXPECT_FALSE(symm_error);
  EXPECT_EQ(g->setting_text, "Changed from IT to IT");
  EXPECT_EQ(g->op_texts, before.op_texts);
}

TEST(SettingChange, ThereAndBackGivesTheGroupAgain) {
  auto g = built("P 21/c");
  const space_group before = *g;
  text<35> t1, t2;
  setting_change("it", "ML", *g, t1, t2);
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(t1, "z,x,y");
  // Without a real difference here, the return trip below would prove nothing.
  EXPECT_FALSE(spgr_equal(*g, before));
  setting_change("ML", "IT", *g, t1, t2);
  ASSERT_FALSE(symm_error);
  EXPECT_TRUE(spgr_equal(*g, before));
  EXPECT_EQ(g->setting_text, "Changed from ML to IT");
}

TEST(SettingChange, CellChangingTransformationIsRefused) {
  auto g = built("C 2/c");  // its BC cell is primitive
  const space_group before = *g;
  text<35> t1, t2;
  setting_change("IT", "BC", *g, t1, t2);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(g->op_texts, before.op_texts);
}

TEST(ChangeOfBasis, IdentityAndDoubledCell) {
  auto g = built("P 21/c");
  auto same = std::make_unique<space_group>();
  similar_transf_sg(mat3f::identity(), vec3f{}, *g, *same, "IT");
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(same->multiplicity, g->multiplicity);
  EXPECT_EQ(same->hm_symbol, "From(P21/C)");
  auto doubled = std::make_unique<space_group>();
  mat3f m = mat3f::identity();
  // Doubling one axis doubles the cell volume: the 4 operators become 8, and the old unit
  // translation along that axis becomes a centring vector of 1/2, hence two lattice vectors.
  m(1, 1) = 2.0f;
  similar_transf_sg(m, vec3f{}, *g, *doubled);
  ASSERT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_EQ(doubled->multiplicity, 2 * g->multiplicity);
  EXPECT_EQ(doubled->num_lattice, 2);
  auto untouched = std::make_unique<space_group>();
  // A zero matrix has no inverse, and the fresh output record must keep its multiplicity of 0.
  similar_transf_sg(mat3f{}, vec3f{}, *g, *untouched);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, "Inversion Matrix Failed on: similar_SG");
  EXPECT_EQ(untouched->multiplicity, 0);
}

TEST(TSubgroups, SmallGroupsAndAFullList) {
  std::vector<space_group> subs(8);
  // Starting at -1 shows that the 0 expected for P 1 was written by the call.
  int count = -1;
  get_t_subgroups(*built("P 1"), subs, count);
  EXPECT_EQ(count, 0);
  get_t_subgroups(*built("P -1"), subs, count);
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(symm_error);
  // P 2/m: 2, m, -1 and 2/m itself.
  get_t_subgroups(*built("P 2/m"), subs, count);
  EXPECT_FALSE(symm_error);
  for (int i = 0; i < count; ++i) EXPECT_GT(subs[static_cast<std::size_t>(i)].multiplicity, 0);
  EXPECT_EQ(count, 4);
  // One slot for four subgroups: the call reports the full list, and count gives the entries
  // stored, not the number that exist.
  std::vector<space_group> one(1);
  get_t_subgroups(*built("P 2/m"), one, count);
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message, " Subgroup list full");
  EXPECT_EQ(count, 1);
  // With no slot at all the count must be 0, again with the error set.
  get_t_subgroups(*built("P 2/m"), std::span<space_group>(), count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(symm_error);
}

TEST(TSubgroups, FailedBuildsAreNeverKept) {
  // The point group m-3m has 98 subgroups, itself and the trivial one included, so 400 slots leave
  // ample room and a full list cannot be the cause of an error.
  std::vector<space_group> subs(400);
  int count = 0;
  get_t_subgroups(*built("P m -3 m"), subs, count);
  EXPECT_FALSE(symm_error) << symm_error_message.str();
  EXPECT_GT(count, 0);
  for (int i = 0; i < count; ++i) EXPECT_GT(subs[static_cast<std::size_t>(i)].multiplicity, 0) << i;
}

}  // namespace
