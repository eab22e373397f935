// The GSAS powder data file: banks of STD, ESD, ALT, FXY or FXYE records,
// one pattern a bank from nb_patterns on.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/log.h"

namespace vexmira::readers {
namespace {

constexpr float tiny = 1.0e-5f;

params& P() { return vexmira_params; }

// A failure of the GSAS reader: box titled "GSAS data" and the file, the log text.
void gsas_failure(std::string_view text, std::string_view log_text) {
  refuse_read_titled(text, "GSAS data " + std::string(vexmira_params.data_file_name.trimmed()), log_text);
}

// The header fields of a BANK line (columns 5 on).
struct bank_header {
  int ibank = 0, nchan = 0, nrec = 0;
  std::string bintyp, type = "STD";
  float bcoef[4] = {};
};

std::vector<std::string> runs_of(std::string_view t) {
  std::vector<std::string> v;
  std::size_t i = 0;
  while (i < t.size()) {
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
    if (i > b) v.emplace_back(t.substr(b, i - b));
  }
  return v;
}

// The fields as far as they exist; false when a numeric one is no number.
bool read_header(std::string_view line, bank_header& h) {
  const auto f = runs_of(line.size() > 4 ? line.substr(4) : std::string_view{});
  int* ints[] = {&h.ibank, &h.nchan, &h.nrec};
  for (std::size_t k = 0; k < 3 && k < f.size(); ++k)
    if (read_list_ints(f[k], std::span<int>(ints[k], 1)) != list_status::ok) return false;
  if (f.size() > 3) h.bintyp = f[3].substr(0, 80);
  for (std::size_t k = 4; k < 8 && k < f.size(); ++k) {
    if (read_list_reals(f[k], std::span<float>(&h.bcoef[k - 4], 1)) != list_status::ok ||
        !std::isfinite(h.bcoef[k - 4]))
      return false;
  }
  if (f.size() > 8) h.type = f[8].substr(0, 5);
  return true;
}

// Per point, a free-format read of `width` values from the next line (going
// on to further lines when it holds too few).
bool point_records(int N, std::vector<std::vector<float>*> out) {
  for (auto* o : out) o->assign(static_cast<std::size_t>(N), 0.0f);
  std::string line;
  const line_source more = [](std::string& l) { return read_unit_line_whole(1, l); };
  std::vector<ritem> items;
  for (int i = 0; i < N; ++i) {
    if (!read_unit_line_whole(1, line))
      return report_read_error(" ! The file ends after " + std::to_string(i) + " of its " + std::to_string(N) +
                                   " points !",
                               line_number(1) + 1),
             false;
    const int at = line_number(1);
    items.clear();
    for (auto* o : out) items.emplace_back((*o)[static_cast<std::size_t>(i)]);
    const list_status s = read_list(line, more, items);
    if (s != list_status::ok || first_not_finite(items) >= 0) {
      report_read_error(s == list_status::end_of_input ? " ! The file ends after " + std::to_string(i) + " of its " +
                                                             std::to_string(N) + " points !"
                        : s == list_status::ok ? std::string(not_single_message)
                                               : std::string(" ! Error reading the data values !"),
                        at);
      return false;
    }
  }
  return true;
}

std::string bank_label(int ibank) {
  return "BANK_" + std::to_string(ibank);
}

}  // namespace

void read_gsas() {
  auto& p = P();
  const int first = p.nb_patterns;
  int b = 0;
  float d = 100.0f;
  std::string line;
  p.read_ok = 1;
  for (;;) {
    // The next BANK line among seven; lines beginning with "#" are the
    // layout's comments (run, sample, calibration) and are not counted.
    bool header = false, ended = false;
    for (int k = 0; k < 7;) {
      if (!read_unit_line_whole(1, line)) {
        ended = true;
        break;
      }
      if (line.compare(0, 4, "BANK") == 0) {
        header = true;
        break;
      }
      if (line.empty() || line[0] != '#') ++k;
    }
    if (ended && b > 0) break;  // the banks read stay
    if (!header) {
      return gsas_failure("=> Error in the input GSAS-file: BANK not found!",
                          "=> Problem: Error in the input GSAS-file: BANK not found!");
    }
    const int header_line_no = line_number(1);
    if (first + b > p.Max_Patterns) return refuse_more_patterns("banks", "GSAS data");
    ++b;
    const int n = first + b - 1;
    p.nb_patterns = n;
    p.data_file_features(n).name = "";
    bank_header h;
    if (!read_header(line, h)) {
      if (refuse_value_not_finite(header_line_no)) return;
      return gsas_failure("! The BANK line (line " + std::to_string(header_line_no) + ") does not read !",
                          "! Problem: a BANK line does not read !");
    }
    if (h.nchan < 1) {
      return gsas_failure("! No points in the bank of line " + std::to_string(header_line_no) + " (NCHAN = " +
                              std::to_string(h.nchan) + ") !",
                          "! Problem: a bank without points !");
    }
    int N = h.nchan;
    if (N > p.Max_Points) {
      N = p.Max_Points;
      increase_maxpoints();
    }
    p.npts_file = N;
    // Constant binning: "CONST", or "CONS" as the 11-BM and other GSAS
    // writers give it; any other word (CONST2, CONSTANT) is refused.
    const bool cst = h.bintyp == "CONST" || h.bintyp == "CONS";
    auto kind_of_data = [&]() {
      if (b == 1) {
        // On the command line (no window yet) the kind held stands, as for
        // the INSTRM = 11 question.
        if (p.command_line_loading == 0) dialogs::dialog_box_2theta_tof();
        if (p.read_ok == 0) return false;
        if (p.gsas_kind == 0) p.gsas_kind = p.data_in_tof == 1 ? -1 : 1;
        d = p.gsas_kind == 1 ? 100.0f : 1.0f;
      }
      return true;
    };
    // The points of a constant step are built from it: a step of zero or
    // below would run them down past zero.
    auto step_refused = [&]() {
      if (h.bcoef[1] > 0.0f) return false;
      gsas_failure("! The BANK line (line " + std::to_string(header_line_no) + ") gives a step of zero or below !",
                   "! Problem: a step of zero or below !");
      return true;
    };
    auto range_from_header = [&]() {
      p.thmin = h.bcoef[0] / d;
      p.step = h.bcoef[1] / d;
      p.thmax = p.step * static_cast<float>(N - 1) + p.thmin;
    };
    const std::string& t = h.type;
    if (t == "STD" || t == "FXY" || t == "FXYE") {
      if (!cst)
        return gsas_failure(" => Only BINTYP=CONST is allowed for standard data",
                            "Problem: Only BINTYP=CONST is allowed for standard data");
      if (t == "STD" && step_refused()) return;
      if (!kind_of_data()) return;
      range_from_header();
      if (t == "STD") {
        std::vector<float> c, y;
        if (!fixed_block("(10(F2.0,F6.0))", 10, N, {&c, &y})) return;
        for (int i = 1; i <= N; ++i) {
          float yi = y[static_cast<std::size_t>(i - 1)], ci = c[static_cast<std::size_t>(i - 1)];
          if (yi < tiny) yi = 1.0f;
          if (ci < tiny) ci = 1.0f;
          p.Y(i, n) = yi;
          p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
          p.sigY(i, 1) = std::sqrt(std::fabs(yi / ci));
        }
      } else {
        // X in the unit of the start and step: centidegrees divided too.
        std::vector<float> x, y, s;
        const bool with_sigma = t == "FXYE";
        if (!point_records(N, with_sigma ? std::vector<std::vector<float>*>{&x, &y, &s}
                                         : std::vector<std::vector<float>*>{&x, &y}))
          return;
        for (int i = 1; i <= N; ++i) {
          const std::size_t k = static_cast<std::size_t>(i - 1);
          float yi = y[k];
          float si = with_sigma ? s[k] : std::sqrt(std::fabs(yi));
          if (yi < tiny) yi = 1.0f;
          if (si < tiny) si = 1.0f;
          p.X(i, n) = x[k] / d;
          p.Y(i, n) = yi;
          p.sigY(i, 1) = si;
        }
        if (h.ibank < 100) p.data_file_features(n).name = bank_label(h.ibank);
      }
    } else if (t == "ESD") {
      if (!cst)
        return gsas_failure("=> Only BINTYP=CONST is allowed for ESD data",
                            "Problem: only BINTYP=CONST is allowed for ESD data");
      if (step_refused() || !kind_of_data()) return;
      range_from_header();
      std::vector<float> y, s;
      if (!fixed_block("(10F8.0)", 5, N, {&y, &s})) return;
      for (int i = 1; i <= N; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        p.Y(i, n) = y[k];
        p.sigY(i, 1) = s[k] <= tiny ? 1.0f : s[k];
        p.X(i, n) = p.thmin + static_cast<float>(i - 1) * p.step;
      }
    } else if (t == "ALT") {
      const bool ralf = h.bintyp == "RALF";
      if (!ralf && !cst)
        return gsas_failure(" => Only BINTYP=RALF or CONST is allowed for ALT data",
                            "Problem: only BINTYP=RALF or CONST is allowed for ALT data");
      if (!ralf && step_refused()) return;
      std::vector<float> x, y, s;
      if (!fixed_block("(4(F8.0,F7.4,F5.4))", 4, N, {&x, &y, &s})) return;
      for (int i = 1; i <= N; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        p.X(i, n) = x[k] / 32.0f;
        p.Y(i, n) = y[k];
        p.sigY(i, 1) = s[k] <= tiny ? 1.0f : s[k];
      }
      if (ralf) {
        if (N < 2)
          return gsas_failure("! A RALF bank of one point has no bin width (line " + std::to_string(header_line_no) +
                                  ") !",
                              "! Problem: a RALF bank of one point !");
        float w = 0;
        for (int i = 1; i <= N; ++i) {
          if (i < N) w = p.X(i + 1, n) - p.X(i, n);
          if (!(w != 0.0f) || !std::isfinite(1000.0f / w)) {
            return gsas_failure("! Points " + std::to_string(i) + " and " + std::to_string(i + 1) +
                                    " of the bank of line " + std::to_string(header_line_no) +
                                    " have the same X: no bin width !",
                                "! Problem: a bin of no width !");
          }
          p.Y(i, n) = 1000.0f * p.Y(i, n) / w;
          p.sigY(i, 1) = 1000.0f * p.sigY(i, 1) / w;
        }
        p.thmin = h.bcoef[0] / 32.0f;
        p.step = h.bcoef[1] / 32.0f;
      } else {
        p.thmin = h.bcoef[0];
        p.step = h.bcoef[1];
      }
      p.thmax = p.X(N, n);
    } else {
      const std::string text = " !! " + std::string(trim_right(t)) + " keyword not recognized by Vexmira !!";
      return gsas_failure(text, text);
    }
    // What the geometry allows: a 2theta bank within -180 to 180 degrees,
    // no negative time of flight.
    const bool two_theta = (t == "STD" || t == "ESD" || t == "FXY" || t == "FXYE") && p.gsas_kind == 1;
    for (int i = 1; i <= N; ++i) {
      const float x = p.X(i, n);
      if (two_theta ? (x < -180.0f || x > 180.0f) : x < 0.0f) {
        return gsas_failure("! Point " + std::to_string(i) + " of the bank of line " + std::to_string(header_line_no) +
                                (two_theta ? " lies outside 2theta -180 to 180 degrees !"
                                           : " has a negative time of flight !"),
                            "! Problem: a bank outside what its geometry allows !");
      }
    }
    p.raw_sigma(n) = 1;
    if (p.thmin > 180.0f) {
      p.data_in_tof = 1;
      p.data_2theta = 0;
      p.data_in_energy = 0;
    }
    p.nombre_de_points(n) = N;
    // A bank cut at Max_Points: its other records are passed over up to the
    // next BANK line (they are no lines before a header).
    if (N < h.nchan) {
      while (read_unit_line_whole(1, line))
        if (line.compare(0, 4, "BANK") == 0) {
          unread_line(1, line);
          break;
        }
    }
    // Each bank keeps its own sigmas when the store holds a column a pattern.
    if (n > 1 && p.sigma_arrays_on == 1 && p.sigY.columns() >= n)
      for (int i = 1; i <= N; ++i) p.sigY(i, n) = p.sigY(i, 1);
    p.read_ok = 1;
  }
}

}  // namespace vexmira::readers
