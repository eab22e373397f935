// Partial structure and fixed phases of Lumbrix.
#include "direct_methods/lumbrix_model.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

// Reads one block of the control file: a key line, a line with the item count, then that many
// items. The first four characters of the key choose the branch. MODE fills the atom record and
// updates the running sums in model_state, while MASK filters reflections by spacing and amplitude
// into msk. Each listing is collected in a string and printed only after its whole block has been
// read, so a bad line leaves no partial listing.
bool model() {
  std::string key_line;
  if (!cdr_next(key_line)) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name,
              " ends where a MODE or MASK block is expected");
    return false;
  }
  const std::string key = key_line.substr(0, std::min<std::size_t>(4, key_line.size()));
  int n = 0;
  {
    const ritem it[] = {n};
    if (!cdr_read_items(it, "number of lines of the " + key + " block")) return false;
  }
  // A negative count is treated as an empty block.
  if (n < 0) n = 0;
  if (key == "MODE") {
    if (n > max_model_atoms) {
      set_error(lumbrix_error, lumbrix_error_message, "More than 3000 atoms in the MODE block (", cdr_where(), ")");
      return false;
    }
    atom.NATOM = 0;
    std::string s = ffmt("(78('-'),/,/,A,/,/,25X,A,/,14X,A,4X,A,8X,A,8X,A,6X,A,/)", " PARTIAL STRUCTURE: ",
                         "FRACTIONAL COORDINATES", "NR TYPE", "X", "Y", "Z", "MULTIPLICITY");
    for (int i = 0; i < n; ++i) {
      // The slot comes from NATOM, not from i, so skipped lines leave no gaps in the atom arrays.
      const auto a = static_cast<std::size_t>(atom.NATOM);
      int type = 0;
      float x = 0, y = 0, z = 0, m = 0;
      const ritem it[] = {type, x, y, z, m};
      if (!cdr_read_items(it, "atom of the MODE block")) return false;
      // Types are numbered from 1 and later index the per-type arrays as type - 1, so the upper
      // bound is tested here and values of 0 or less are skipped below.
      if (type > sca.NTYPE) {
        set_error(lumbrix_error, lumbrix_error_message, "Atom type ", type, " of the MODE block is not in the cell content (",
                  cdr_where(), ")");
        return false;
      }
      if (type <= 0) continue;
      atom.IATYP[a] = type;
      atom.XA[a] = x;
      atom.YA[a] = y;
      atom.ZA[a] = z;
      atom.OCA[a] = m;
      ++atom.NATOM;
      s += ffmt("(12X,I4,I5,3F9.4,2X,F9.4)", atom.NATOM, type, x, y, z, m);
    }
    auto& st = model_state;
    for (int i = 0; i < atom.NATOM; ++i) {
      const auto t = static_cast<std::size_t>(atom.IATYP[static_cast<std::size_t>(i)] - 1);
      st.count[t] = static_cast<int>(static_cast<float>(st.count[t]) +
                                     static_cast<float>(sca.NSYM * sca.ICENT) * atom.OCA[static_cast<std::size_t>(i)]);
    }
    for (int t = 0; t < sca.NTYPE; ++t) {
      const auto u = static_cast<std::size_t>(t);
      const float z2 = static_cast<float>(sca.IZAT[u] * sca.IZAT[u]);
      st.num += z2 * static_cast<float>(st.count[u]);
      st.den += z2 * static_cast<float>(sca.NZCELL[u]) / static_cast<float>(xarxa.NLAT);
    }
    // With a single type of IZAT 6, 12 atoms counted and 24 in NZCELL, NLAT 1, a first block gives
    // 432 / 864, printed as 50 %. An empty denominator prints 0.
    const int power = st.den > 0 ? nint(100.0f * st.num / st.den) : 0;
    s += ffmt("(/,17X,A,I5,A)", "SCATTERING POWER =", power, " %");
    lpt(s);
  } else if (key == "MASK") {
    std::string s = ffmt("(78('-'),/,/,A,/)", " FIXED PHASES:   H   K   L       FH  PHASE");
    int kept = 0;
    for (int i = 0; i < n; ++i) {
      int h = 0, k = 0, l = 0, phase = 0;
      float fh = 0;
      const ritem it[] = {h, k, l, fh, phase};
      if (!cdr_read_items(it, "reflection of the MASK block")) return false;
      if (std::abs(h) > 999 || std::abs(k) > 999 || std::abs(l) > 999) {
        set_error(lumbrix_error, lumbrix_error_message, "Index beyond 999 in the MASK block (", cdr_where(), ")");
        return false;
      }
      // A phase beyond the whole-degree table is reduced into 0..359.
      if (phase < -359 || phase > 360) phase = ((phase % 360) + 360) % 360;
      const float s2 = stl2(h, k, l);
      // Spacing from s^2: 0.0625 gives 0.5 / 0.25 = 2. The negated comparison below also drops a
      // spacing that is not a number.
      const float d = 0.5f / std::sqrt(s2);
      if (!(d > msk.DSMSK) || fh < 0) continue;
      // The limit applies to kept reflections, so the block itself may have more lines than
      // max_mask.
      if (kept >= max_mask) {
        set_error(lumbrix_error, lumbrix_error_message, "More than 500 fixed phases in the MASK block (", cdr_where(),
                  ")");
        return false;
      }
      const auto u = static_cast<std::size_t>(kept++);
      msk.IHMSK[u] = static_cast<std::int16_t>(h);
      msk.IKMSK[u] = static_cast<std::int16_t>(k);
      msk.ILMSK[u] = static_cast<std::int16_t>(l);
      // With IHKL = 1 the listed value is square-rooted, 25 becoming 5; negative values were
      // skipped above.
      msk.FMSK[u] = enrm.IHKL == 1 ? std::sqrt(fh) : fh;
      msk.IPMSK[u] = static_cast<std::int16_t>(phase);
      s += ffmt("(5X,I5,5X,3I4,F10.2,I5)", kept, h, k, l, msk.FMSK[u], phase);
    }
    // Set only after the last line, so a failed read leaves the previous count in place.
    msk.NMASK = kept;
    lpt(s);
  }
  // A block of another key: its two lines are read and nothing else happens.
  return true;
}

}  // namespace lumbrix
