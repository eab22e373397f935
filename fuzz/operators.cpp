// Fuzz target: operator texts ("x,-y,z+1/2", magnetic "u,v,w,+1", codes
// "_2.556"). Each line is one text; the lines together are the generators of a
// group built from them.
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "symmetry/crystallographic_symmetry.h"

// Nothing here checks a value: a run fails only if one of the calls crashes, hangs or trips a
// sanitizer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest = fuzz::as_text(data, size);
  std::vector<std::string> lines;
  while (!rest.empty() && lines.size() < 24) lines.emplace_back(fuzz::first_line(rest));
  // The identity gives the first line a partner for the product below.
  std::string previous = "x,y,z";
  for (const std::string& line : lines) {
    mat3i rotation{};
    vec3f translation{};
    read_xsym(line, 1, rotation, translation);
    if (!symm_error) {
      (void)get_symsymbi(rotation, translation);
      (void)symmetry_symbol_str(rotation, translation);
    }
    float phase = 0;
    // Writes into the same rotation, so the symbols of the x,y,z reading are made before this
    // call.
    read_msymm(line, rotation, phase);
    int number = 0;
    read_symtrans_code(line, number, translation);
    (void)symmetry_symbol_xyz(line);
    b_relation_codes codes{};
    b_relation_factors factors{};
    sym_b_relations_st(line, codes, factors);
    (void)sym_prod_st(previous, line);
    // Set even when the line did not read as an operator, so sym_prod_st also meets malformed text
    // on its left side.
    previous = line;
  }
  if (!lines.empty()) {
    space_group g;
    // Takes the lines unfiltered, at most 24, including those refused above.
    set_spacegroup("fuzz", g, lines, static_cast<int>(lines.size()), "GEN");
    if (!symm_error) {
      std::string hall;
      get_hallsymb_from_gener(g, &hall);
    }
  }
  return 0;
}
