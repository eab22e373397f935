// Answers profile_oracle.py. Mode "cells": each stdin line "a b c alpha beta
// gamma h k l" is a triclinic cell and an axis; the profile block of a phase
// with that cell and with the axis as its preferred-orientation axis, a
// March-Dollase axis, its shift axis, strain axis and size vector is written
// and read back, and the line "C" A B C D E F and the five squared lengths
// the reader computed is printed. Mode "kinds": each line "kind deg c1 c2 c3"
// gives "K" and the internal coordinates as the rigid-body reader converts
// them. Reals with 9 significant digits.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

void setup() {
  job.dims = {10, 10, 10, 10};
  job.NPATT = 1;
  allocate_arrays();
  init_val();
  job.NPATT = 1;
  job.Nph = 1;
  job.pattern(1).Nor = 2;
  pcr_phase& ph = job.phase(1);
  ph.Ext_Model = 0;
  ph.Sol = 1;
  ph.ModS = 1;
  ph.Str = 0;
  ph.Strain_Model = 7;
  ph.Size_Model = 1;
  ph.pat(1).contrib = 1;
  ph.pat(1).Npr = 5;
  ph.pat(1).naxes = 1;
  for (int j = 1; j <= profile_slots; ++j) ph.pat(1).profile_value(j) = 1.0f;
}

int cells() {
  float c[6], h[3];
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    if (!(in >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5] >> h[0] >> h[1] >> h[2])) continue;
    pcr_phase& ph = job.phase(1);
    pcr_phase_pattern& pp = ph.pat(1);
    ph.cell_kept = 0;
    for (int j = 1; j <= 6; ++j) pp.pattern_cell(j) = c[j - 1];
    for (int j = 1; j <= 3; ++j) {
      pp.pref_axes(j) = h[j - 1];
      ph.shift_axis(j) = h[j - 1];
      ph.strain_axis(j) = h[j - 1];
      ph.size_vector(j) = h[j - 1];
    }
    write_phprof(1);
    {
      std::ofstream("profile_dump.pcr", std::ios::binary) << pcr_take_output();
    }
    if (!unit_open_file(channel_pcr, "profile_dump.pcr", unit_status::old_file, unit_action::read)) return 1;
    findfmt_error = 0;
    init_findfmt(0);
    read_phprof(1);
    unit_close(channel_pcr);
    if (findfmt_error != 0) {
      std::printf("E %d %s\n", findfmt_error, std::string(findfmt_message.lines[0].trimmed()).c_str());
      continue;
    }
    std::printf("C");
    for (int j = 6; j <= 11; ++j) std::printf(" %.9g", static_cast<double>(pp.profile_value(j)));
    for (float x : {pp.pref_axes(4), pp.pref_axes(4), ph.shift_axis(4), ph.strain_axis(4), ph.size_vector(4)})
      std::printf(" %.9g", static_cast<double>(x));
    std::printf("\n");
  }
  return 0;
}

int kinds() {
  int kind = 0, deg = 0;
  float c1 = 0, c2 = 0, c3 = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    if (!(in >> kind >> deg >> c1 >> c2 >> c3)) continue;
    rigid_kind_convert(kind, deg, c1, c2, c3);
    std::printf("K %.9g %.9g %.9g\n", static_cast<double>(c1), static_cast<double>(c2), static_cast<double>(c3));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  setup();
  if (mode == "cells") return cells();
  if (mode == "kinds") return kinds();
  std::fprintf(stderr, "usage: profile_dump cells|kinds\n");
  return 2;
}
