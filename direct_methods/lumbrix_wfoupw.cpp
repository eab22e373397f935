// lumbrix_wfoupw: R values of the peak list for powder data.
#include "direct_methods/lumbrix_wfoupw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_recycle.h"

namespace lumbrix {

namespace {

// Limit on both the reflection count and the group numbers. The group arrays get one element more,
// so a group number indexes them directly and element 0 stays unused.
constexpr int max_groups = 8000;
// Three 2-byte indices, three reals, three 4-byte integers and two reals: 6 + 12 + 12 + 8 = 38. A
// field added to the writer must change this number and the reader too.
constexpr std::size_t record_size = 38;

}  // namespace

// Fields go out one at a time with fixed widths, so struct padding never reaches the file. Their
// order must stay that of read_refpw_file.
bool write_refpw_file(const std::string& path, const std::vector<refpw_record>& records) {
  std::vector<char> b;
  for (const refpw_record& r : records) {
    put_bytes(b, static_cast<std::int16_t>(r.h));
    put_bytes(b, static_cast<std::int16_t>(r.k));
    put_bytes(b, static_cast<std::int16_t>(r.l));
    put_bytes(b, r.ep);
    put_bytes(b, r.wu);
    put_bytes(b, r.dobs);
    put_bytes(b, static_cast<std::int32_t>(r.nvei));
    put_bytes(b, static_cast<std::int32_t>(r.ngrup));
    put_bytes(b, static_cast<std::int32_t>(r.nmult));
    put_bytes(b, r.fj2);
    put_bytes(b, r.heps);
  }
  if (!replace_file(path, std::string_view(b.data(), b.size()))) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the work file ", path, write_reason());
    return false;
  }
  return true;
}

bool read_refpw_file(const std::string& path, std::vector<refpw_record>& records) {
  records.clear();
  file_ptr f(std::fopen(path.c_str(), "rb"));
  std::vector<char> b;
  if (f) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) b.insert(b.end(), buf, buf + n);
  }
  // A length that is no multiple of 38 means a broken record, so nothing is decoded. An empty file
  // passes with no records, and wfoupw then refuses it by its count.
  if (!f || b.size() % record_size != 0) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the work file ", path);
    return false;
  }
  // get_bytes moves p forward, so the loop has no step of its own; the length check above makes p
  // land exactly on the end.
  for (const char* p = b.data(); p < b.data() + b.size();) {
    refpw_record r;
    r.h = get_bytes<std::int16_t>(p);
    r.k = get_bytes<std::int16_t>(p);
    r.l = get_bytes<std::int16_t>(p);
    r.ep = get_bytes<float>(p);
    r.wu = get_bytes<float>(p);
    r.dobs = get_bytes<float>(p);
    r.nvei = get_bytes<std::int32_t>(p);
    r.ngrup = get_bytes<std::int32_t>(p);
    r.nmult = get_bytes<std::int32_t>(p);
    r.fj2 = get_bytes<float>(p);
    r.heps = get_bytes<float>(p);
    records.push_back(r);
  }
  return true;
}

bool wfoupw(float& rval, float etrunc, float& rall, const std::string& /*code*/) {
  // Cleared before the checks, so a failed call leaves zero counts and undefined flags rather than
  // those of an earlier run.
  wfoupw_last = {};
  const int ntot = ftag.NLARGE + ftag.NWEAK + powd.NOVL + powd.NMED;
  if (ntot < 1 || ntot > max_groups || powd.NGROUP < 0 || powd.NGROUP > max_groups) {
    set_error(lumbrix_error, lumbrix_error_message, " The powder reflections (", ntot, ") or groups (", powd.NGROUP,
              ") are not within 1..8000");
    return false;
  }
  std::vector<refpw_record> records;
  if (!read_refpw_file("E.TMP", records)) return false;
  if (static_cast<int>(records.size()) < ntot) {
    set_error(lumbrix_error, lumbrix_error_message, " The work file E.TMP holds ", static_cast<int>(records.size()),
              " reflections, fewer than ", ntot);
    return false;
  }
  std::vector<float> dcalc2(max_groups + 1, 0.0f), dobs2(max_groups + 1, 0.0f), f2s(static_cast<std::size_t>(ntot));
  std::array<float, max_types> f{};
  for (int n = 0; n < ntot; ++n) {
    const refpw_record& r = records[static_cast<std::size_t>(n)];
    // The group number becomes an array index below, so it is checked before use.
    if (r.ngrup < 1 || r.ngrup > max_groups) {
      set_error(lumbrix_error, lumbrix_error_message, " Reflection ", r.h, " ", r.k, " ", r.l,
                " of E.TMP has the group number ", r.ngrup, ", not within 1..8000");
      return false;
    }
    fform(sca.NTYPE, r.wu, enrm.IFFORM, sca.IZAT.data(), f.data());
    float f2 = 0;
    int phase = 0, centric = 0;
    gcalc(r.h, r.k, r.l, f.data(), phase, f2, centric);
    f2s[static_cast<std::size_t>(n)] = f2;
    const float t2 = std::exp(-2.0f * sca.BO * r.wu);
    const auto g = static_cast<std::size_t>(r.ngrup);
    // Calculated intensities add up over the members of a group, each weighted by its
    // multiplicity.
    dcalc2[g] += t2 * f2 * static_cast<float>(r.nmult);
    // Assigned, not added: dobs is already the amplitude of the whole group and each member
    // repeats it. The last member read sets the temperature factor.
    dobs2[g] = t2 * r.dobs * r.dobs;
  }

  double s1 = 0, s2 = 0, s3 = 0;
  // The strong reflections are taken to be the first NLARGE records, so the record order of E.TMP
  // matters.
  for (int n = 0; n < std::min(ftag.NLARGE, ntot); ++n) {
    const refpw_record& r = records[static_cast<std::size_t>(n)];
    if (r.ep < etrunc) continue;
    float fo = 0, fc = 0;
    if (r.nvei < 1) {
      // A group of one when the count is missing, so the shares stay finite.
      const float w = static_cast<float>(std::max(1, std::abs(r.nvei)));
      // Dividing by this turns a group intensity into one amplitude per member. With intensity 80,
      // two members and multiplicity 4, the result is sqrt(80 / 8) = 3.16.
      const float share = std::sqrt(w) * std::sqrt(static_cast<float>(r.nmult));
      const auto g = static_cast<std::size_t>(r.ngrup);
      fo = std::sqrt(dobs2[g]) / share;
      fc = std::sqrt(dcalc2[g]) / share;
    } else {
      const float t = std::exp(-sca.BO * r.wu);
      // Resolved and ordinarily overlapped reflections use their own E, scaled back to an
      // amplitude. t is the factor for amplitudes; its square is the t2 used for intensities.
      fo = r.ep * std::sqrt(r.fj2) * t;
      fc = std::sqrt(f2s[static_cast<std::size_t>(n)]) * t;
    }
    // Proportional fo and fc give a value of 0, so no scale factor is needed. For fo 4, 9 and fc
    // 1, 4 the sums are 8, 13 and 5, and rval = 1000 (1 - 64/65) = 15.4.
    s1 += static_cast<double>(std::sqrt(fo * fc));
    s2 += fo;
    s3 += fc;
    ++wfoupw_last.nstrong;
  }
  wfoupw_last.rval_defined = s2 * s3 > 0;
  rval = s2 * s3 > 0 ? static_cast<float>(1000.0 * (1.0 - s1 * s1 / (s2 * s3))) : 1000.0f;

  double u1 = 0, u2 = 0, u3 = 0;
  // A group number without records holds zeros and adds nothing; groups above NGROUP were summed
  // but are left out here.
  for (int g = 1; g <= powd.NGROUP; ++g) {
    const auto ug = static_cast<std::size_t>(g);
    u1 += static_cast<double>(std::sqrt(dcalc2[ug] * dobs2[ug]));
    u2 += dobs2[ug];
    u3 += dcalc2[ug];
  }
  wfoupw_last.rall_defined = u2 * u3 > 0;
  rall = u2 * u3 > 0 ? static_cast<float>(200.0 * (1.0 - u1 * u1 / (u2 * u3))) : 200.0f;
  return true;
}

}  // namespace lumbrix
