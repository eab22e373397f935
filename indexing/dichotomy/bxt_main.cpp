#include "indexing/dichotomy/bxt_main.h"

#include <cstdio>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <span>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"

namespace bextral {

namespace {

struct reader {
  dichotomy_state& st;
  const std::string& path;
  std::vector<std::string> lines;
  std::size_t next = 0;  // index of the next line to read
  int line_no = 0;       // the counter that reading errors report

  bool get(std::string& out) {
    if (next >= lines.size()) return false;
    out = lines[next++];
    return true;
  }
  bool fail() {
    reading_error(st.win, path, line_no, static_cast<int>(path.size()));
    return false;
  }
  // A value read that its field cannot take: the field named, then the
  // reading error of its line.
  bool bad_value(std::string_view field, std::string_view what) {
    mess(st.win, " ! " + std::string(field) + " ON LINE " + std::to_string(line_no) + " " + std::string(what) + " !");
    return fail();
  }
  // One list-directed read that may take further lines (each counted); every
  // real must be a finite number (names: the fields, for the message).
  bool read_values(std::span<const ritem> items, std::span<const char* const> names = {}) {
    ++line_no;
    std::string first;
    if (!get(first)) return fail();
    line_source more = [this](std::string& l) {
      if (!get(l)) return false;
      ++line_no;
      return true;
    };
    if (read_list(first, more, items) != list_status::ok) return fail();
    if (const int k = first_not_finite(items); k >= 0)
      return bad_value(static_cast<std::size_t>(k) < names.size() ? names[static_cast<std::size_t>(k)] : "A VALUE",
                       "IS NOT A NUMBER");
    return true;
  }
};

// The values of one line: numbers separated by blanks or commas.
bool numbers_of_line(std::string_view line, std::vector<float>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == ',' || line[i] == '\t' || line[i] == '\r')) ++i;
    if (i >= line.size()) break;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != ',' && line[j] != '\t' && line[j] != '\r') ++j;
    float v = 0;
    if (read_list_reals(line.substr(i, j - i), std::span<float>(&v, 1)) != list_status::ok || !std::isfinite(v))
      return false;
    out.push_back(v);
    i = j;
  }
  return true;
}

}  // namespace

bool read_input(dichotomy_state& st, const std::string& path, bxr_input& in) {
  auto& c = st.c;
  auto& j = st.jcount;
  auto& w = st.win;
  in = bxr_input{};
  reader rd{st, path, {}, 0, 0};
  auto text = read_text_lines(path);
  if (!text) return rd.fail();  // line 0: an opening error
  rd.lines = std::move(*text);
  // A tab is a blank between numbers.
  for (std::string& l : rd.lines) std::replace(l.begin(), l.end(), '\t', ' ');
  // A last line without its line end may be a file cut inside it: said.
  if (!rd.lines.empty() && !file_ends_with_line_end(path))
    mess(w, " => Warning: " + unended_last_line(path, rd.lines.size()));
  // A file that ends inside its last line (no line end, the line shorter than
  // the one before) was cut: its last number is no position.
  bool cut_at_end = false;
  if (rd.lines.size() >= 2) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    int last = EOF;
    if (f && std::fseek(f, -1, SEEK_END) == 0) last = std::fgetc(f);
    if (f) std::fclose(f);
    cut_at_end = last != EOF && last != '\n' &&
                 len_trim(rd.lines.back()) < len_trim(rd.lines[rd.lines.size() - 2]);
  }

  // Head lines, the passed-over line and the instrument line.
  rd.line_no = 1;
  std::string line;
  do {
    if (!rd.get(line)) return rd.fail();
  } while (!line.empty() && line[0] == '#');
  ++rd.line_no;
  std::string inst;
  bool have_inst = rd.get(inst) && inst.compare(0, 9, "! INSTRM:") == 0;
  if (have_inst) {
    const std::size_t colon = inst.find(':');
    int code = 0;
    if (read_list_ints(inst.substr(colon + 1, 3), std::span<int>(&code, 1)) != list_status::ok) return rd.fail();
    w.instrm = code;
  } else {
    w.instrm = -99;
    rd.next = 0;  // read afresh from the first line, which is the title
    rd.line_no = 0;
  }
  write_ucp(st, ffmt("('   . INSTRM:',I3)", w.instrm));
  write_ucp(st, "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift       M(N)       F(N)"
                "       N     IMP");
  write_ucp(st, std::string(125, '-'));

  // Title, control integers, limits, physical data.
  ++rd.line_no;
  if (!rd.get(line)) return rd.fail();
  in.title = std::string(line.substr(0, std::min<std::size_t>(line.size(), 64)));
  int nlines = 0;
  const int count_line = rd.line_no + 1;
  {
    const ritem items[] = {nlines, in.datatype, in.flagcub, in.flagtet, in.flaghex, in.flagort, in.flagmon, in.flagtri};
    if (!rd.read_values(items)) return false;
  }
  if (in.datatype < 1 || in.datatype > 4) return rd.fail();  // no unit of positions
  {
    const ritem items[] = {st.amaxdd.amax, in.bmax, in.cmax, in.volmin, in.volmax, in.betamin, in.betamax};
    static constexpr const char* names[] = {"AMAX", "BMAX", "CMAX", "VOLMIN", "VOLMAX", "BETAMIN", "BETAMAX"};
    if (!rd.read_values(items, names)) return false;
  }
  {
    const ritem items[] = {in.wave, in.molwt, in.dens, in.ddens};
    static constexpr const char* names[] = {"THE WAVELENGTH", "THE MOLECULAR WEIGHT", "THE DENSITY",
                                            "THE DENSITY ERROR"};
    if (!rd.read_values(items, names)) return false;
    // 0 (or less) asks for the default below; anything else is a wavelength.
    if (in.wave > 0.00001f && !(in.wave >= 0.01f && in.wave <= 100.0f))
      return rd.bad_value("THE WAVELENGTH", "IS OUTSIDE 0.01 TO 100 A");
  }
  const int asked = nlines;
  if (nlines > 50) {
    mess(w, " Only the first 50 lines will be considered !");
    nlines = 50;
  }
  auto dflt = [](float& v, float d) {
    if (v <= 0.00001f) v = d;
  };
  if (in.wave <= 0.00001f) {
    // A run on the default wavelength says so: the file may have meant another.
    char read[32];
    std::snprintf(read, sizeof read, "%g", static_cast<double>(in.wave));
    in.notes.push_back(std::string(" Wavelength ") + read + " read: 1.540598 used");
    mess(w, in.notes.back());
  }
  dflt(in.wave, 1.540598f);
  dflt(in.betamin, 90);
  dflt(in.betamax, 125);
  dflt(st.amaxdd.amax, 25);
  dflt(in.bmax, 25);
  dflt(in.cmax, 25);
  dflt(in.volmax, 2500);
  c.volmax = in.volmax;
  w.obs_wave = in.wave;

  // Error line.
  ++rd.line_no;
  if (!rd.get(line)) return rd.fail();
  if (const std::size_t bang = line.find('!'); bang != std::string::npos) line.resize(bang);
  std::string counted = line;
  int nval = 0;
  nombre_de_colonnes(counted, nval, 256);
  if (len_trim(counted) == 0) nval = 0;
  float fommin = 0;
  if (nval < 2) {
    write_ind(st, " ERROR IN READING !");
    mess(w, " ERROR IN READING !");
    stop_box(w);
    return false;
  }
  if (nval == 4 || nval > 6) return rd.fail();
  {
    list_status ls = list_status::ok;
    if (nval == 2) {
      const ritem items[] = {in.eps, fommin};
      ls = read_list(line, nullptr, items);
    } else if (nval == 3) {
      const ritem items[] = {in.eps, fommin, in.iextra};
      ls = read_list(line, nullptr, items);
    } else if (nval == 5) {
      const ritem items[] = {in.eps, fommin, in.nimp, in.zeroin, j.izeroref};
      ls = read_list(line, nullptr, items);
    } else {
      const ritem items[] = {in.eps, fommin, in.nimp, in.zeroin, j.izeroref, in.iextra};
      ls = read_list(line, nullptr, items);
    }
    if (ls != list_status::ok) return rd.fail();
    if (!std::isfinite(in.eps) || !std::isfinite(fommin) || !std::isfinite(in.zeroin))
      return rd.bad_value("EPS, FOM OR ZERO", "IS NOT A NUMBER");
  }
  if (fommin <= 0.00001f) fommin = 10;
  j.fommin = fommin;

  // Zero control: a mode (0, 1, -1) or a known shift below half a degree.
  const float z = std::fabs(in.zeroin);
  if (z <= 0.000005f || z >= 0.99999f) {
    if (z > 1.00001f) {
      mess(w, "  Error in reading : too big value for zero !");
      stop_box(w);
      return false;
    }
    in.zero_mode = static_cast<int>(std::lround(in.zeroin));
  } else {
    if (z > 0.5f) {
      mess(w, "  Error in reading : too big value for zero !");
      stop_box(w);
      return false;
    }
    in.zero_given = true;
  }

  // Constants.
  c.nimp1 = std::abs(in.nimp) + 1;
  st.i_optimiz.nimpmax = c.nimp1;
  st.i_optimiz.ioptim = in.nimp < 0 ? 1 : 0;
  st.vpi.pi = 4.0f * std::atan(1.0f);
  c.dtor = st.vpi.pi / 180.0f;
  c.rtod = 180.0f / st.vpi.pi;
  c.halfwave = in.wave / 2;
  c.dstep[1] = 0.4f;
  c.qscale = 100000000.0f;
  c.iuin = 7;
  c.iulst = 8;

  // Observed lines, each from its own line: position [error] [extra extra].
  const bool own_errors = std::fabs(in.eps - 1.0f) <= 0.00001f;
  std::vector<float> pos, err;
  std::vector<float> vals;
  while (rd.get(line)) {
    ++rd.line_no;
    if (cut_at_end && rd.next == rd.lines.size()) return rd.fail();
    if (!numbers_of_line(line, vals)) return rd.fail();
    if (vals.empty()) continue;  // a blank line
    const std::size_t need = own_errors ? 2 : 1;
    if (vals.size() < need) return rd.fail();
    const float p = vals[0];
    const float e = own_errors ? vals[1] : 0;
    // The second extra value (a peak's background) is kept whenever the line
    // carries it: the older plotter's files flag it, Vexmira-2006's write 0
    // there and the three values all the same.
    const float extra2 = vals.size() > need + 1 ? vals[need + 1] : 0;
    // Positions that no diffraction line can have.
    bool impossible = !(p > 0) || !std::isfinite(p) || !std::isfinite(e) || !std::isfinite(extra2);
    if (in.datatype == 1 && !(p < 90)) impossible = true;
    if (in.datatype == 2 && !(p < 180)) impossible = true;
    if (in.datatype == 3 && !(p > in.wave / 2)) impossible = true;
    if (in.datatype == 4 && !(p * 1.0e-4f < 4.0f / (in.wave * in.wave))) impossible = true;
    if (impossible) return rd.fail();
    const int n = static_cast<int>(pos.size()) + 1;
    if (n <= max_export_lines) {
      w.obs_pos[n] = p;
      w.obs_val[n] = extra2;
    }
    if (static_cast<int>(pos.size()) < max_lines) {
      pos.push_back(p);
      err.push_back(e);
    } else {
      ++in.lines_dropped;
    }
  }
  const int ntot = static_cast<int>(pos.size());
  w.nread = std::min(ntot + in.lines_dropped, max_export_lines);
  if (in.lines_dropped > 0)
    mess(w, ffmt("(' Only the first',I4,' observed lines are kept;',I5,' more are not used !')", max_lines,
                 in.lines_dropped));
  if (ntot < 1) {
    ++rd.line_no;  // the observed lines are missing
    return rd.fail();
  }
  c.ntot = ntot;
  // N can not exceed the lines given.
  c.nlines = std::max(1, std::min(nlines, ntot));
  if (nlines > ntot) {
    in.notes.push_back(" " + std::to_string(asked) + " lines asked for (" + path + ", line " +
                       std::to_string(count_line) + "), " + std::to_string(ntot) + " given: N = " +
                       std::to_string(c.nlines));
    mess(w, in.notes.back());
  }
  j.nfirst = c.nlines;

  // A search needs more observed lines than its cell has parameters: with
  // too few, nearly every box of every level indexes them all, and the boxes
  // kept grow past any memory and time. Each system asked for needs its
  // parameters plus two lines, plus the lines tolerated unindexed and one for
  // a zero-point shift refined with the cell. A search the lines are too few
  // for is left out, said; an input too short for every search asked for is
  // refused.
  {
    struct need {
      int& flag;
      const char* name;
      int npar;
    };
    const need needs[] = {{in.flagcub, "CUBIC", 1},        {in.flagtet, "TETRAGONAL", 2}, {in.flaghex, "HEXAGONAL", 2},
                          {in.flagort, "ORTHORHOMBIC", 3}, {in.flagmon, "MONOCLINIC", 4}, {in.flagtri, "TRICLINIC", 6}};
    int asked_searches = 0, left_out = 0;
    for (const need& n : needs) {
      if (n.flag == 0) continue;
      ++asked_searches;
      const int wanted = n.npar + 2 + std::abs(in.nimp) + (j.izeroref == 1 ? 1 : 0);
      if (c.nlines >= wanted) continue;
      n.flag = 0;
      ++left_out;
      const std::string m = " ! THE " + std::string(n.name) + " SEARCH NEEDS AT LEAST " + std::to_string(wanted) +
                            " OBSERVED LINES; " + path + " GIVES " + std::to_string(c.nlines) + " (N, line " +
                            std::to_string(count_line) + "): IT IS LEFT OUT !";
      in.notes.push_back(m);
      mess(w, m);
    }
    w.searches_left_out = left_out;
    if (asked_searches > 0 && left_out == asked_searches) {
      for (const std::string& m : in.notes) write_ind(st, m);
      const std::string m = " ! NO SEARCH ASKED FOR CAN RUN ON " + std::to_string(c.nlines) + " OBSERVED LINES !";
      write_ind(st, m);
      mess(w, m);
      stop_box(w);
      return false;
    }
  }

  const float wave = in.wave;
  if (!own_errors) {
    if (in.eps <= 0.00001f) in.eps = 0.03f * wave / 1.540598f;
    j.eps2th = in.eps + 0.015f;
    for (int i = 0; i < ntot; ++i) {
      switch (in.datatype) {
        case 1: err[i] = in.eps / 2; break;
        case 2: err[i] = in.eps; break;
        case 3: {
          const float e = in.eps / 2;
          const float d = pos[i];
          err[i] = d * e * c.dtor * std::sqrt(4 * d * d - wave * wave) / wave;
          break;
        }
        default: {
          const float e = in.eps / 2;
          const float q = pos[i] * 1.0e-4f;
          err[i] = 1.0e4f * (2 * c.dtor * e / wave) * std::sqrt((4 - wave * wave * q) * q);
          break;
        }
      }
    }
    if (in.datatype >= 3) in.eps = in.eps / 2;
  } else {
    j.eps2th = 0;
    for (int i = 0; i < ntot; ++i) {
      float e2 = 0;
      switch (in.datatype) {
        case 1: e2 = 2 * err[i] + 0.015f; break;
        case 2: e2 = err[i] + 0.015f; break;
        case 3: {
          const float d = pos[i];
          e2 = (2 * err[i] * wave / d) / std::sqrt(4 * d * d - wave * wave) * c.rtod + 0.015f;
          break;
        }
        default: {
          const float q = pos[i] * 1.0e-4f, e = err[i] * 1.0e-4f;
          e2 = (e * wave / std::sqrt((4 - wave * wave * q) * q)) * c.rtod + 0.015f;
          break;
        }
      }
      j.eps2th = std::max(j.eps2th, e2);
    }
  }
  // d values given in increasing order are turned round.
  if (in.datatype == 3 && ntot >= 4 && pos[0] < pos[1] && pos[1] < pos[2] && pos[2] < pos[3]) {
    std::reverse(pos.begin(), pos.end());
    std::reverse(err.begin(), err.end());
  }
  in.pos = pos;
  in.err = err;
  if (!own_errors && in.datatype >= 3) in.theta_error = in.eps;
  for (int n = 1; n <= ntot; ++n) {
    const float p = pos[n - 1], e = err[n - 1];
    switch (in.datatype) {
      case 1:
      case 2: {
        c.tthobs[n] = in.datatype == 1 ? 2 * p : p;
        const float th = c.tthobs[n] / 2 * c.dtor;
        c.dobs[n] = c.halfwave / std::sin(th);
        const float eth = in.datatype == 1 ? e : e / 2;
        c.ddobs[n] = c.dobs[n] * eth * c.dtor / std::tan(th);
        break;
      }
      case 3: {
        c.dobs[n] = p;
        c.ddobs[n] = e;
        c.tthobs[n] = 2 * std::asin(c.halfwave / p) * c.rtod;
        break;
      }
      default: {
        c.qobs[n] = p * 1.0e-4f;
        c.dqobs[n] = e * 1.0e-4f;
        c.dobs[n] = 1 / std::sqrt(c.qobs[n]);
        c.ddobs[n] = (c.dqobs[n] / c.qobs[n]) * c.dobs[n] / 2;
        c.tthobs[n] = 2 * std::asin(c.halfwave / c.dobs[n]) * c.rtod;
        break;
      }
    }
    if (in.datatype != 4) {
      const float d = c.dobs[n];
      c.qobs[n] = 1 / (d * d);
      c.dqobs[n] = 2 * c.ddobs[n] / (d * d * d);
    }
  }
  const float dn = c.dobs[c.nlines];
  in.vest = 0.6f * dn * dn * dn / (1.0f / static_cast<float>(c.nlines) - 0.0052f);
  return true;
}

}  // namespace bextral
