// lumbrix_wfoupw: R values of the peak list against powder data, over the
// strong reflections and over all overlap groups.
//
// The E.TMP that the powder phase refinement leaves holds one record per
// reflection of the class lists, 38 bytes in the machine's byte order: h, k,
// l (2-byte integers), E sqrt(eps), s^2, F_obs of the group, then the overlap
// count, the group number and the multiplicity (4-byte integers), then sum f^2
// and eps (4-byte reals).
#pragma once
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

struct refpw_record {
  int h = 0, k = 0, l = 0;
  float ep = 0;    // E sqrt(eps)
  float wu = 0;    // (sin theta / lambda)^2
  float dobs = 0;  // observed amplitude of the group
  int nvei = 1;    // 1 resolved, n > 1 overlapped with n, -n systematically coincident with n
  int ngrup = 0;
  int nmult = 1;
  float fj2 = 0;
  float heps = 1;
};

bool write_refpw_file(const std::string& path, const std::vector<refpw_record>& records);
bool read_refpw_file(const std::string& path, std::vector<refpw_record>& records);

// The agreement of the peak list of posi with the NTOT = NLARGE + NWEAK +
// NOVL + NMED records of E.TMP. rval = 1000 (1 - (sum sqrt(Fo Fc))^2 /
// (sum Fo sum Fc)) over the strong reflections with E sqrt(eps) at least
// etrunc (a systematically coincident one through its group's intensities
// shared among its members); rall = 200 (1 - (sum sqrt(Ic Io))^2 / (sum Io sum
// Ic)) over the groups 1..NGROUP, a group's calculated intensity the sum of
// its members' m |F|^2. A zero denominator gives the worst value (1000 or
// 200). code is not used. False (lumbrix_error raised) when E.TMP cannot be
// read or holds fewer than NTOT records, or NTOT, NGROUP or a group number
// lies outside 1..8000.
bool wfoupw(float& rval, float etrunc, float& rall, const std::string& code);

// What the last wfoupw measured: the strong reflections that entered rval,
// and whether the sums of rval and rall had a denominator (a value without
// one is the worst value and never a solution).
struct wfoupw_counts {
  int nstrong = 0;
  bool rval_defined = false;
  bool rall_defined = false;
};
inline wfoupw_counts wfoupw_last;

}  // namespace lumbrix
