// Prints the X-ray form-factor, element and X-ray tube tables for the oracle scripts.
#include <cstdio>

#include "chemistry/scattering_chemical_tables.h"

int main() {
  set_xray_form();
  for (const auto& r : Xray_Form) {
    std::printf("X\t%s\t%d", r.symbol.str().c_str(), r.z);
    // Nine significant digits are enough to read a float back to the same value, so a script that
    // compares these rows sees no loss from the printing. The other rows use the same format.
    for (float v : r.a) std::printf("\t%.9g", v);
    for (float v : r.b) std::printf("\t%.9g", v);
    std::printf("\t%.9g\n", r.c);
  }
  set_chem_info();
  for (const auto& r : Chem_Info)
    std::printf("E\t%s\t%d\t%.9g\t%.9g\t%.9g\n", r.symbol.str().c_str(), r.z, r.atomic_weight, r.fermi_length,
                r.absorption_cross_section);
  for (const auto& t : Xray_Tubes) std::printf("T\t%s\t%.9g\t%.9g\n", t.symbol.str().c_str(), t.kalpha1, t.kalpha2);
  return 0;
}
