// read_pcr_mod: the symmetry block of a phase (operators given as matrices or
// texts, magnetic and displacement matrices, basis functions, time reversal)
// and its writer. Operators and matrices are held as signed indices into the
// 36 reference rotations of the symmetry library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "numerics/math_3d.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

// Formatted pieces are joined into longer lines and messages here, so a line end left on a piece
// would split the result.
std::string fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The sign of Jbt plays no part. The reader and the writer both ask this function whether magnetic
// matrices belong to an operator, and so stay in step.
bool magnetic_kind(int jbt) {
  const int a = std::abs(jbt);
  return a == 1 || a == 5 || a == 10 || a == 15;
}

void fail_phase(std::string_view what, int k, const char* layout = "(A,I3)") {
  pcr_fail({fl(ffmt(layout, std::string(what), k))});
}

// A matrix or operator that the library refuses: its message and the line.
void fail_library(std::string_view what, int k, int line) {
  // The message is copied before init_err_symm clears the library's error state. Without the
  // reset, the next test of symm_error would trip over this old failure.
  pcr_fail({std::string(symm_error_message.trimmed()), fl(ffmt("(A,A,I3)", std::string(what), " of Phase: ", k)),
            fl(ffmt("(A,I4,A)", " => Please check your input file at line: ", line, " !"))});
  init_err_symm();
}

// Signed index v as a matrix: sign(v) times reference rotation |v|.
mat3i matrix_of(int v) {
  // Index -5 gives reference rotation 5 with all nine elements negated, which in three dimensions
  // also flips the sign of the determinant.
  mat3i m = reference_rotation(std::abs(v));
  if (v < 0)
    for (auto& x : m.a) x = -x;
  return m;
}

// A fixed operator list takes its centring from the symbol's lattice letter:
// the list may be written one operator per coset of the centring (its copies
// are dropped as such when read), so the copies by the centring vectors that
// it lacks are added to it. A list that would then outgrow the fixed mode's
// 48 places is handed over as generators, with the centring translations.
// Returns the mode to build with.
std::string_view with_symbol_centring(std::string_view symbol, std::vector<std::string>& texts) {
  // Loads the lattice vectors of the symbol anew. This matters because read_symmetry sets
  // current_num_lattice to 1 for phases without magnetic matrices.
  latsym(symbol);
  if (symm_error) {  // no lattice letter: a label
    init_err_symm();
    return "FIX";
  }
  const int nlat = std::min(current_num_lattice, max_lattice_vectors);
  if (nlat <= 1) return "FIX";
  struct op {
    mat3i r;
    vec3f t;
  };
  // Brings each component into the range 0 to 1, with values just under 1 taken as 0: -0.25
  // becomes 0.75, and 0.33333 + 0.66666 = 0.99999 becomes 0. Rounded thirds therefore still match.
  auto reduced = [](vec3f t) {
    for (int i = 1; i <= 3; ++i) {
      t(i) -= std::floor(t(i));
      if (t(i) > 0.9999f) t(i) = 0.0f;
    }
    return t;
  };
  std::vector<op> ops;
  for (const std::string& x : texts) {
    op o{};
    read_xsym(x, 1, o.r, o.t);
    if (symm_error) {  // the build reports it
      init_err_symm();
      return "FIX";
    }
    ops.push_back(o);
  }
  // Two operators are the same if their rotations are equal and their translations differ by whole
  // cells, within 0.0001. The list is searched as it grows, so a copy added earlier is found too
  // and no operator is added twice.
  auto listed = [&](const op& o) {
    for (const op& e : ops) {
      if (!(e.r == o.r)) continue;
      const vec3f d = reduced(o.t - e.t);
      if (std::fabs(d(1)) + std::fabs(d(2)) + std::fabs(d(3)) < 1.0e-4f) return true;
    }
    return false;
  };
  // The count is frozen because ops grows inside the loop; only the operators from the file are to
  // be shifted, not their copies.
  const std::size_t given = ops.size();
  std::vector<std::string> added;
  for (int c = 2; c <= nlat; ++c)
    for (std::size_t j = 0; j < given; ++j) {
      const op o{ops[j].r, reduced(ops[j].t + current_lattice_vectors[static_cast<std::size_t>(c - 1)])};
      if (listed(o)) continue;
      ops.push_back(o);
      added.push_back(get_symsymbi(o.r, o.t));
    }
  if (added.empty()) return "FIX";
  // For an F lattice (4 lattice points), 12 listed operators lacking all copies give 12 + 36 = 48
  // and still fit. With 16 it would be 16 + 48 = 64, so the 16 texts get the three centring
  // translations instead and go on as 19 generators.
  if (texts.size() + added.size() <= static_cast<std::size_t>(max_reduced_ops)) {
    texts.insert(texts.end(), added.begin(), added.end());
    return "FIX";
  }
  for (int c = 2; c <= nlat; ++c)
    texts.push_back(get_symsymbi(mat3i::identity(), current_lattice_vectors[static_cast<std::size_t>(c - 1)]));
  return "GEN";
}

// Scratch of one read.
struct block_reader {
  int k;
  pcr_phase& ph;
  int first = 1, last = 24;  // rotation range
  bool generators = false;
  // One place per operator. The 24 places suffice because texts are stored only for operators from
  // the file, whose number read_symmetry limits to 24.
  std::array<std::string, 24> texts{};  // operator texts for set_spacegroup
  // Counts every stored line, not just operators: magnetic and displacement matrices, basis
  // functions and kept comments as well. write_symmetry prints them all back from op_lines.
  int n_texts_stored = 0;                // operator text lines of the phase
  // Operators that are no centring copies of an earlier one, in reading order. They become ph.ops
  // at the end, and their number replaces Nsym.
  std::vector<phase_operator> kept;

  // The next line of the block, 256 characters; false (the failure recorded)
  // at the end of the file.
  bool next_line(std::string& line) {
    if (read_raw_line(line, 256)) return true;
    pass_line_count();
    pcr_fail({fl(ffmt("(A,I3)", " The symmetry operators of Phase: ", k)) + " end with the file", pcr_at_line()});
    return false;
  }
  bool store(const std::string& line) {
    // The limit is tested before the count goes up, so n_texts_stored never passes the size of
    // op_lines, which counts from 1.
    if (n_texts_stored >= max_op_lines) {
      pcr_fail({fl(ffmt("(A,I3,A,I4,A)", " Too many symmetry operator lines for Phase: ", k, " # limited to: ",
                        max_op_lines, " lines")),
                pcr_at_line()});
      return false;
    }
    ph.op_lines(++n_texts_stored) = line;
    return true;
  }
  // The next line without "!" in column 1: stored; comment lines before it
  // are stored too when keep_comments is set, else dropped.
  bool next_operator_line(std::string& line, bool keep_comments) {
    for (;;) {
      if (!next_line(line)) return false;
      // An empty line is not a comment: it is stored and handed back as the operator line.
      if (line.empty() || line[0] != '!') return store(line);
      if (keep_comments && !store(line)) return false;
    }
  }
};

// Reads a magnetic or displacement matrix line of the matrix form.
bool matrix_line(mat3i& m, float& phase, std::string_view what, int& line_no) {
  pcr_fields f;
  if (!read_fields_line("IIIIIIIIIF", what, f)) return false;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m(i, j) = f.i(static_cast<std::size_t>(3 * (i - 1) + j - 1));
  // The nine integers come row by row in places 0 to 8, so element (2,3) is place 3 * 1 + 3 - 1 =
  // 5, and the phase follows in place 9.
  phase = f.f(9);
  // Kept because the matrix is looked up only after all lines of its operator are read, when the
  // current line has moved on.
  line_no = pcr_current_line();
  return true;
}

}  // namespace

// Laue numbers 8 to 12 use the hexagonal part of the reference rotations, 25 to 36; other numbers
// use 1 to 24. read_symmetry also tells from first == 25 whether the axes are hexagonal.
void phase_rotation_range(int laue, int& first, int& last) {
  if (laue >= 8 && laue <= 12) {
    first = 25;
    last = 36;
  } else {
    first = 1;
    last = 24;
  }
}

// Works in three stages: the set-up fixes the number of operators and the rotation range, the loop
// reads and indexes each operator with its matrices, and the completion builds the group and
// numbers the kept operators. With Isy 0 the operators come from ph.spg, which must be built
// already; below 0 they are texts, above 0 matrices. Failures are recorded and end the reading at
// once, leaving the phase partly filled.
void read_symmetry(int k, std::string_view symbol, int n) {
  pcr_phase& ph = job.phase(k);
  block_reader b{k, ph, 1, 24, false, {}, 0, {}};
  const int jbt = std::abs(ph.Jbt);
  const bool magnetic = magnetic_kind(ph.Jbt);
  int S = 0;  // irreducible representations of the phases before
  int L = 0;
  if (n > 8) n = 8;
  // Set-up.
  if (ph.Isy == 0) {
    L = ph.spg.multiplicity;
    ph.Laue = get_laue_num(ph.spg.laue_class.view());
    ph.Cen = std::max(1, ph.spg.centric_code);
    latsym(symbol);
    current_hexagonal = ph.spg.hexagonal;
    phase_rotation_range(ph.Laue, b.first, b.last);
  } else {
    pcr_fields f;
    if (jbt == 15) {
      if (!read_fields_line("iiiii", "Nsym Cen Laue DepMat MagMat", f)) return;
      ph.Nsym = f.i(0); ph.Cen = f.i(1); ph.Laue = f.i(2); ph.DepMat = f.i(3); ph.MagMat = f.i(4);
    } else if (ph.Isy == -2) {
      if (!read_fields_line("iiiii", "Nsym Cen Laue Ireps N_Bas", f)) return;
      // The Ireps field goes into MagMat. Its sign has a meaning here: a negative number says that
      // the basis functions are complex and have an imaginary line each.
      ph.Nsym = f.i(0); ph.Cen = f.i(1); ph.Laue = f.i(2); ph.MagMat = f.i(3); ph.N_Bas = f.i(4);
      if (ph.N_Bas > 12) {
        pcr_fail({fl(ffmt("(A,I3,A,I6,A)", " Too many basis functions for Phase: ", k, " (N_Bas =", ph.N_Bas,
                          ") # limited to: 12")),
                  pcr_at_line()});
        return;
      }
      // No indicators: no line (a blank line would be skipped).
      if (ph.N_Bas > 0) {
        if (!read_fields_line(std::string(12, 'i'), "Real(0)-Imaginary(1) indicators", f)) return;
        for (int i = 1; i <= ph.N_Bas; ++i) ph.real_imag(i) = f.i(static_cast<std::size_t>(i - 1));
      }
    } else {
      if (!read_fields_line("iiii", "Nsym Cen Laue MagMat", f)) return;
      ph.Nsym = f.i(0); ph.Cen = f.i(1); ph.Laue = f.i(2); ph.MagMat = f.i(3);
    }
    L = ph.Nsym;
    if (L > 24 || L < 0) {
      pcr_fail({fl(ffmt("(A,I6,A,I3,A)", " Nsym =", L, " symmetry operators given for Phase: ", k,
                        " # limited to: 24")),
                pcr_at_line()});
      return;
    }
    if (magnetic && ph.Isy == -2) {
      // The basis functions of all phases share one table, so this phase starts behind the places
      // of the earlier ones. Earlier phases with MagMat 2 and -3 give S = 5; the first
      // representation here goes to place 6, and at most 4 fit. The phases before must have been
      // read.
      for (int q = 1; q < k; ++q) S += std::abs(job.phase(q).MagMat);
      if (S + std::abs(ph.MagMat) > 9) {
        fail_phase(" Too many irreducible representations. Phase: ", k);
        return;
      }
    }
    // Cleared before the limits are tested, so a number left in the header of a non-magnetic phase
    // is neither refused nor used by the loops below or by the sum S of later phases.
    if (!magnetic) ph.MagMat = 0;
    if (jbt != 15) ph.DepMat = 0;
    if (ph.MagMat > 8) {
      fail_phase(" Too many magnetic rotation matrices in phase ", k, "(A,I2)");
      return;
    }
    if (ph.DepMat > 8) {
      fail_phase(" Too many atomic shifts rotation matrices in phase ", k, "(A,I2)");
      return;
    }
    latsym(symbol);
    // With a lattice number of 1 the keep test below lets every operator through. Centring copies
    // in a list from the file are thus dropped only if the phase has magnetic matrices or
    // representations.
    if (ph.MagMat == 0) current_num_lattice = 1;
    phase_rotation_range(ph.Laue, b.first, b.last);
    current_hexagonal = b.first == 25;
  }
  const bool complex_basis = ph.MagMat < 0;
  const int ireps = std::abs(ph.MagMat);
  // Operator loop.
  for (int j = 1; j <= L; ++j) {
    mat3i R{};
    vec3f t{};
    std::array<mat3i, 8> mag{}, dis{};
    std::array<float, 8> mag_phase{}, dis_phase{};
    std::array<int, 8> mag_line{}, dis_line{};
    int op_line = 0;
    if (ph.Isy == 0) {
      R = ph.spg.ops[static_cast<std::size_t>(j - 1)].rotation;
      t = ph.spg.ops[static_cast<std::size_t>(j - 1)].translation;
    } else if (ph.Isy < 0) {
      std::string line;
      if (!b.next_operator_line(line, false)) return;
      op_line = pcr_current_line();
      // Only the first operator line can mark the list as generators, with "gen" or "GEN" in its
      // first three columns. The list then goes to the group builder without the centring being
      // completed.
      if (j == 1 && (line.substr(0, 3) == "gen" || line.substr(0, 3) == "GEN")) b.generators = true;
      // Columns 1 to 5 are a label. The operator starts in column 6 both for this text and for
      // read_xsym, so the group is built from the same characters that are checked here.
      b.texts[static_cast<std::size_t>(j - 1)] = line.size() > 5 ? line.substr(5, 80) : std::string();
      read_xsym(line, 6, R, t);
      if (symm_error) {
        pass_line_count();
        fail_library(" Error in a symmetry operator", k, op_line);
        return;
      }
      if (magnetic && ph.Isy == -2) {
        for (int r = 1; r <= ireps; ++r) {
          // Each representation has its line of real parts, followed at once by the line of
          // imaginary parts if the basis is complex.
          for (int part = 0; part < (complex_basis ? 2 : 1); ++part) {
            if (!b.next_operator_line(line, false)) return;
            // Three components per function: with N_Bas 2 the line must give six numbers, of which
            // 1 to 3 belong to the first function and 4 to 6 to the second. With N_Bas 0 the line
            // is read and stored but no number is taken from it.
            std::vector<float> c(static_cast<std::size_t>(3 * std::max(0, ph.N_Bas)), 0.0f);
            if (!c.empty() && read_list_reals(line.size() > 4 ? line.substr(4) : std::string(), c) != list_status::ok) {
              pass_line_count();
              fail_phase(part == 0 ? " Error Reading BASR! ...less Basis Functions than asked. Phase: "
                                   : " Error Reading BASI! ...less Basis Functions than asked. Phase: ",
                         k, "(A,I2)");
              return;
            }
            for (int bf = 1; bf <= ph.N_Bas; ++bf) {
              vec3f v{{c[static_cast<std::size_t>(3 * bf - 3)], c[static_cast<std::size_t>(3 * bf - 2)],
                       c[static_cast<std::size_t>(3 * bf - 1)]}};
              if (part == 0) job.basr(bf)(S + r)(j) = v;
              else job.basi(bf)(S + r)(j) = v;
            }
          }
        }
      } else {
        // Reads one matrix line and notes its number for messages that come later. Displacement
        // matrices come before the magnetic ones, and only comments in front of them are stored
        // with the block.
        auto msym = [&](bool keep_comments, mat3i& m, float& phase, int& at, std::string_view what) {
          if (!b.next_operator_line(line, keep_comments)) return false;
          at = pcr_current_line();
          read_msymm(line, m, phase);
          if (symm_error) {
            pass_line_count();
            fail_library(what, k, at);
            return false;
          }
          return true;
        };
        if (jbt == 15)
          for (int m = 1; m <= ph.DepMat; ++m)
            if (!msym(true, dis[m - 1], dis_phase[m - 1], dis_line[m - 1], " Error in a displacement operator"))
              return;
        if (magnetic)
          for (int m = 1; m <= ph.MagMat; ++m)
            if (!msym(false, mag[m - 1], mag_phase[m - 1], mag_line[m - 1], " Error in a magnetic operator"))
              return;
      }
      pass_line_count();
    } else {
      pcr_fields f;
      if (!read_fields_line("iiifiiifiiif", "S11 S12 S13 T1 S21 S22 S23 T2 S31 S32 S33 T3", f)) return;
      op_line = pcr_current_line();
      // Each row: three integers, then the translation component.
      for (int i = 1; i <= 3; ++i) {
        for (int c = 1; c <= 3; ++c) R(i, c) = f.i(static_cast<std::size_t>(4 * (i - 1) + c - 1));
        t(i) = f.f(static_cast<std::size_t>(4 * (i - 1) + 3));
      }
      // The group builder takes texts only, so the matrix form is turned into the same kind of
      // text as the other form.
      b.texts[static_cast<std::size_t>(j - 1)] = get_symsymbi(R, t);
      if (jbt == 15)
        for (int m = 1; m <= ph.DepMat; ++m)
          if (!matrix_line(dis[m - 1], dis_phase[m - 1], "D11 D12 D13 D21 D22 D23 D31 D32 D33 Ph", dis_line[m - 1]))
            return;
      if (magnetic)
        for (int m = 1; m <= ph.MagMat; ++m)
          if (!matrix_line(mag[m - 1], mag_phase[m - 1], "M11 M12 M13 M21 M22 M23 M31 M32 M33 Ph", mag_line[m - 1]))
            return;
    }
    // Index of the rotation.
    int v = 0;
    // The index is signed, and 0 means no match. Searching only the range of the Laue class
    // refuses, for example, a hexagonal rotation in a cubic phase.
    searchop(R, b.first, b.last, v);
    if (v == 0) {
      // Operators taken from the group have no line of their own (op_line is 0), so the message
      // then gives the current line.
      fail_library(fl(ffmt("(A,I3)", " Symmetry operator", j)) + " (" + get_symsymbi(R, t) + ")", k,
                   op_line > 0 ? op_line : pcr_current_line());
      return;
    }
    // Keep test: centring copies of a kept operator are left out.
    bool keep = j == 1 || current_num_lattice <= 1;
    if (!keep) {
      bool copy = false;
      for (const phase_operator& o : b.kept) {
        if (o.rot != v) continue;
        for (int c = 2; c <= current_num_lattice && c <= max_lattice_vectors && !copy; ++c) {
          const vec3f& cv = current_lattice_vectors[static_cast<std::size_t>(c - 1)];
          float sum = 0;
          for (int i = 0; i < 3; ++i) {
            float u = o.trans[i] + cv[i];
            if (u >= 1.0f) u -= 1.0f;
            sum += std::fabs(u - t[i]);
          }
          copy = sum < 1.0e-4f;
        }
        if (copy) break;
      }
      keep = !copy;
    }
    if (keep) {
      if (static_cast<int>(b.kept.size()) >= max_phase_ops) {
        pcr_fail({fl(ffmt("(A,I3,A,I3)", " Too many symmetry operators kept for Phase: ", k, " # limited to: ",
                          max_phase_ops)),
                  " Please, supply your own symmetry operators", pcr_at_line()});
        return;
      }
      b.kept.push_back(phase_operator{v, t});
    }
    // Matrices of operator j, in reading order.
    if (j <= max_phase_ops) {
      if (jbt == 15)
        for (int m = 1; m <= ph.DepMat; ++m) {
          int d = 0;
          // Unlike the operator itself, a displacement matrix may be any of the 36 reference
          // rotations or its negative, whatever the Laue class. The magnetic matrices below are
          // searched in the same way.
          searchop(dis[m - 1], 1, 36, d);
          if (d == 0) {
            fail_library(fl(ffmt("(A,I2,A,I3)", " Displacement matrix", m, " of operator", j)), k, dis_line[m - 1]);
            return;
          }
          ph.dis_matrices(j)(m) = phase_matrix{d, dis_phase[m - 1]};
        }
      if (magnetic && ph.Isy != -2)
        for (int m = 1; m <= ph.MagMat; ++m) {
          int d = 0;
          searchop(mag[m - 1], 1, 36, d);
          if (d == 0) {
            fail_library(fl(ffmt("(A,I2,A,I3)", " Magnetic matrix", m, " of operator", j)), k, mag_line[m - 1]);
            return;
          }
          ph.mag_matrices(j)(m) = phase_matrix{d, mag_phase[m - 1]};
        }
    }
  }
  // Completion.
  if (ph.Isy != 0) {
    // Taken before Nsym is replaced, so the group is built from all L operators of the file,
    // including those that the keep test dropped.
    std::vector<std::string> texts(b.texts.begin(), b.texts.begin() + L);
    const std::string_view mode = b.generators ? "GEN" : with_symbol_centring(symbol, texts);
    // The size is asked for again because with_symbol_centring may have lengthened the list beyond
    // L.
    set_spacegroup(std::string(trim_right(symbol)), ph.spg, texts, static_cast<int>(texts.size()), mode);
    if (symm_error) {
      pcr_fail({std::string(symm_error_message.trimmed()),
                fl(ffmt("(A,I3,A)", " The space group of Phase: ", k, " cannot be built from its operators")),
                pcr_at_line()});
      init_err_symm();
      return;
    }
  }
  ph.n_op_lines = b.n_texts_stored;
  int nk = 0;
  for (const phase_operator& o : b.kept) {
    // In a centrosymmetric group the negated rotations are the positive ones combined with the
    // inversion, so just the positive ones are listed. This applies to operators from the group,
    // not to a list given in the file.
    if (ph.Isy == 0 && ph.Cen == 2 && o.rot < 0) continue;
    ph.ops(++nk) = o;
  }
  ph.Nsym = nk;
  if (ph.mag_symmetry == 1 && ph.Isy == 0 && (jbt == 10 || jbt == 15)) {
    ph.MagMat = 1;
    // One sign per listed operator, and with a centre one more at the end for the inversion. Three
    // operators and Cen 2 need four signs. The reading has to wait until Nsym holds the final
    // number.
    const int ns = ph.Nsym + (ph.Cen != 1 ? 1 : 0);
    pcr_fields f;
    if (!read_fields_line(std::string(max_phase_ops + 1, 'i'), "the time-reversal signs of the operators", f)) return;
    for (int j = 1; j <= ns && j <= max_phase_ops + 1; ++j) ph.time_reversal(j) = f.i(static_cast<std::size_t>(j - 1));
    for (int j = 1; j <= ph.Nsym; ++j) {
      const int v = ph.ops(j).rot;
      const int s = determ_a_i(matrix_of(v)) < 0 ? -1 : 1;
      // A magnetic moment is an axial vector, so the determinant cancels the sign of an improper
      // operation. An operator of index -5 and determinant -1 gets the magnetic index -5 * 1 * -1
      // = 5, or -5 with time reversal. The signs must be 1 or -1, as the product is again a signed
      // index.
      ph.mag_matrices(j)(1) = phase_matrix{v * ph.time_reversal(j) * s, 0.0f};
    }
  }
}

void write_symmetry(int k) {
  pcr_phase& ph = job.phase(k);
  const int jbt = std::abs(ph.Jbt);
  const bool magnetic = magnetic_kind(ph.Jbt);
  // 1. The space-group line.
  if (ph.symbol_kind == 1) {
    pcr_put("HALL " + std::string(ph.spg_symbol.view()));
  } else {
    std::string s(ph.spg_symbol.view());
    if (ph.mag_symmetry == 1) s += " Magnetic symmetry below";
    else if (jbt == 1 || jbt == 5) s += "     <--Space group symbol for hkl generation";
    else s += "     <--Space group symbol";
    pcr_put(s);
  }
  // 2. The operator header.
  if (ph.Isy != 0) {
    // The branches must be tested in the same order as in read_symmetry: a phase with Jbt 15 and
    // Isy -2 gets the DepMat header in both.
    if (jbt == 15) {
      pcr_put("!Nsym Cen Laue DepMat MagMat");
      pcr_put(fl(ffmt("(5I4)", ph.Nsym, ph.Cen, ph.Laue, ph.DepMat, ph.MagMat)));
    } else if (ph.Isy == -2) {
      pcr_put("! Nsym   Cen  Laue Ireps N_Bas");
      pcr_put(fl(ffmt("(5I6)", ph.Nsym, ph.Cen, ph.Laue, ph.MagMat, ph.N_Bas)));
      // Without basis functions there is no indicator line, just as the reader expects none.
      if (ph.N_Bas > 0) {
        pcr_put("! Real(0)-Imaginary(1) indicator for Ci");
        std::string s;
        for (int i = 1; i <= ph.N_Bas && i <= 12; ++i) s += fl(ffmt("(I3)", ph.real_imag(i)));
        pcr_put(s);
      }
    } else {
      pcr_put("!Nsym Cen Laue MagMat");
      pcr_put(fl(ffmt("(4I4)", ph.Nsym, ph.Cen, ph.Laue, ph.MagMat)));
    }
  }
  // 3. The text form, as read.
  if (ph.Isy < 0) {
    pcr_put("!");
    // These lines already contain the matrices or basis functions of each operator, so nothing
    // more is written for them. The bare "!" lines around the block are not stored when the file
    // is read again and do not pile up.
    for (int i = 1; i <= ph.n_op_lines && i <= max_op_lines; ++i) pcr_put(ph.op_lines(i).trimmed());
    pcr_put("!");
  }
  // 4. The matrix form, from the group and the rotation table.
  if (ph.Isy > 0) {
    if (ph.Nsym != 0) {
      pcr_put(std::string("!S11 S12 S13     T1        S21 S22 S23     T2") + "    S31 S32 S33       T3");
      if (ph.MagMat != 0) pcr_put("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
      if (ph.DepMat != 0) pcr_put("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    }
    // Expands a signed index back into its nine integers, row by row, followed by the phase: the
    // field order that matrix_line reads.
    auto matrix = [](const phase_matrix& pm) {
      const mat3i m = matrix_of(pm.rot);
      std::string s;
      for (int i = 1; i <= 3; ++i)
        for (int c = 1; c <= 3; ++c) s += fl(ffmt("(I4)", m(i, c)));
      return s + fl(ffmt("(F12.6)", pm.phase));
    };
    for (int j = 1; j <= ph.Nsym && j <= max_sym_ops && j <= max_phase_ops; ++j) {
      const sym_oper& op = ph.spg.ops[static_cast<std::size_t>(j - 1)];
      std::string s;
      for (int i = 1; i <= 3; ++i) {
        for (int c = 1; c <= 3; ++c) s += fl(ffmt("(I4)", op.rotation(i, c)));
        s += fl(ffmt("(F12.6)", op.translation(i)));
      }
      pcr_put(s);
      // Displacement matrices precede the magnetic ones because the reader takes them in that
      // order after each operator.
      if (jbt == 15)
        for (int m = 1; m <= ph.DepMat && m <= 8; ++m) pcr_put(matrix(ph.dis_matrices(j)(m)));
      if (magnetic)
        for (int m = 1; m <= ph.MagMat && m <= 8; ++m) pcr_put(matrix(ph.mag_matrices(j)(m)));
    }
  }
  // 5. Time reversal.
  if (ph.Isy == 0 && ph.mag_symmetry == 1 && (jbt == 10 || jbt == 15)) {
    pcr_put("! Time Reversal Operations on Crystal Space Group");
    // Counted as in the reader, with one more sign for the inversion if the group has a centre.
    const int ns = ph.Nsym + (ph.Cen != 1 ? 1 : 0);
    std::string s;
    for (int j = 1; j <= ns && j <= max_phase_ops + 1; ++j) s += fl(ffmt("(I3)", ph.time_reversal(j)));
    pcr_put(s);
  }
}
