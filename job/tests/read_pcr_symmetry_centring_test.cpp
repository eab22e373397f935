// A phase whose operators are listed in the control file: the group record
// takes its centring from the lattice letter of the phase's symbol, whether
// the list holds the centring copies or one operator of each coset.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "job_test_support.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

class listed_operators : public scratch_folder {
 protected:
  void SetUp() override {
    scratch_folder::SetUp();
    deallocate_all();
    job.dims = job_dimensions{};
    job.NPATT = 1;
    allocate_arrays();
    init_val();
    job.Nph = 1;
  }
  void TearDown() override {
    unit_close(channel_pcr);
    scratch_folder::TearDown();
  }
  // The symmetry block of phase 1 (operators as texts, no magnetic matrices)
  // read after the symbol.
  const space_group& read(std::string_view symbol, const std::vector<std::string>& ops, int laue) {
    std::string block = "  " + std::to_string(ops.size()) + "   1  " + std::to_string(laue) + "   0\n";
    for (const std::string& o : ops) block += "SYMM " + o + "\n";
    write_file("sym.pcr", block);
    EXPECT_TRUE(unit_open_file(channel_pcr, "sym.pcr", unit_status::old_file, unit_action::read));
    pcr_phase& ph = job.phase(1);
    ph.Isy = -1;
    ph.Jbt = 0;
    read_symmetry(1, symbol, 8);
    unit_close(channel_pcr);
    EXPECT_EQ(findfmt_error, 0);
    return ph.spg;
  }
};

// The reduced operators of a group as the library builds it.
std::vector<std::string> reduced_ops(std::string_view symbol) {
  space_group g;
  set_spacegroup(symbol, g);
  std::vector<std::string> out;
  for (int i = 0; i < g.num_ops; ++i) out.push_back(g.op_texts[static_cast<std::size_t>(i)].str());
  return out;
}

bool holds(const space_group& g, std::string_view op) {
  for (int i = 0; i < std::min(g.multiplicity, max_sym_ops); ++i)
    if (g.op_texts[static_cast<std::size_t>(i)].str() == op) return true;
  return false;
}

TEST_F(listed_operators, centring_comes_from_the_lattice_letter) {
  struct c {
    std::string_view symbol;
    std::vector<std::string> ops;
    int laue;
    std::string_view letter;
    int multiplicity;
    std::string_view centring_copy;  // an operator the list did not hold
  } cases[] = {
      {"I 2 2 2", {"x,y,z", "-x,-y,z", "x,-y,-z", "-x,y,-z"}, 3, "I", 8, "-x+1/2,-y+1/2,z+1/2"},
      {"C 2", {"x,y,z", "x+1/2,y+1/2,z", "-x,y,-z"}, 2, "C", 4, "-x+1/2,y+1/2,-z"},  // one copy listed
      {"C 2", {"x,y,z", "x+1/2,y+1/2,z", "-x,y,-z", "-x+1/2,y+1/2,-z"}, 2, "C", 4, ""},  // the whole list
      {"P 2", {"x,y,z", "-x,y,-z"}, 2, "P", 2, ""},
      {"R 3", {"x,y,z", "-y,x-y,z", "-x+y,-x,z"}, 8, "R", 9, "-y+2/3,x-y+1/3,z+1/3"},
      {"F 2 3", reduced_ops("F 2 3"), 13, "F", 48, "z,x+1/2,y+1/2"},
      // 24 operators with three copies each outgrow the fixed list: built
      // from them as generators.
      {"F 4 3 2", reduced_ops("F 4 3 2"), 14, "F", 96, "-y+1/2,x,z+1/2"},
      {"User group", {"x,y,z", "-x,-y,z"}, 2, "P", 2, ""},  // a label: the list as given
  };
  for (const c& k : cases) {
    SCOPED_TRACE(k.symbol);
    const space_group& g = read(k.symbol, k.ops, k.laue);
    ASSERT_FALSE(symm_error) << symm_error_message.str();
    EXPECT_EQ(g.lattice_letter.str(), k.letter);
    EXPECT_EQ(g.multiplicity, k.multiplicity);
    if (!k.centring_copy.empty()) {
      EXPECT_TRUE(holds(g, k.centring_copy));
    }
    for (const std::string& o : k.ops) EXPECT_TRUE(holds(g, o)) << o;
    EXPECT_EQ(job.phase(1).Nsym, static_cast<int>(k.ops.size()));  // the phase keeps its list
  }
}

}  // namespace
