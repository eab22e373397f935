// io_formats: the CIF submission form and the powder-profile block, every
// value a "?" placeholder for the user to fill in.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "structure_files/io_formats.h"

namespace {

// One line or block of the submission form. write_cif_template walks the entries in table order,
// so that order is the order of the output.
struct form_entry {
  // Section number. A change from one entry to the next closes an open loop, and the first move
  // from below 7 to 7 or above starts the structure's own data block.
  int step;
  int kind;  // -1 both kinds, 0 single crystal, 1 powder
  // Selects the case in write_cif_template that lays out the text; a letter without a case there
  // writes nothing.
  char form;
  const char* text;
};

constexpr form_entry form_entries[] = {
#include "cif_template_items.inc"
};

const std::string hashes(78, '#');
const std::string separator = "#" + std::string(77, '=');

// The character-set lines that close both files.
const char* const charset[] = {
    "#   abcdefghijklmnopqrstuvwxyz 0123456789",
    "#   ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "#   !@#$%^&*()_+-={}[]:\"~<>?;'`,./|\\",
    "#   end of the character-set test"};

// "name   ?" with the "?" in column 38 (35 for _chemical_ and _pd_ items).
std::string item_line(const std::string& name) {
  // A name that fills its column or runs past it still gets one space, so the "?" stays a separate
  // token.
  const bool near = (name.rfind("_chemical_", 0) == 0 || name.rfind("_pd_", 0) == 0) && name != "_pd_meas_scan_method";
  std::string l = name;
  const std::size_t col = near ? 34 : 37;
  if (l.size() < col) l.resize(col, ' ');
  else l += ' ';
  return l + "?";
}

// Writes to a temporary name and renames it only after every line and the close have succeeded, so
// a failed write does not leave a half-written file under the real name.
bool save(const std::string& name, const std::vector<std::string>& out) {
  const std::string tmp = name + ".tmp~";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const std::string& l : out) ok = ok && std::fputs(l.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
  // fclose comes first in the expression so that the file is closed even after a failed write; it
  // can also report an error in flushing buffered data.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), name.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// The public writers return nothing, so a failure reaches the caller through err_form. The message
// quotes at most 120 characters of the name.
void save_or_error(const std::string& name, const std::vector<std::string>& out) {
  if (!save(name, out))
    set_error(err_form, err_form_mess, " The file ", name.substr(0, std::min<std::size_t>(name.size(), 120)),
              " cannot be written");
}

}  // namespace

void write_cif_template(std::string_view filename, int kind, std::string_view code) {
  init_err_form();
  std::vector<std::string> out;
  out.push_back(hashes);
  out.emplace_back("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
  out.push_back(hashes);
  out.emplace_back("");
  out.push_back(separator);
  out.emplace_back("data_global");
  int step = 1;
  bool in_loop = false;
  bool loop_indent = true;
  std::vector<std::string> row;
  // Writes the placeholder values the open loop still owes and a blank line; without an open loop
  // it does nothing, so any case may call it. Three names in row give "?   ?   ?".
  const auto end_loop = [&]() {
    if (!in_loop) return;
    if (step == 4) {  // the author loop: a name, then two text fields
      out.emplace_back("  ?");
      for (int k = 0; k < 2; ++k) {
        out.emplace_back("; ?");
        out.emplace_back(";");
      }
    } else {
      std::string r;
      for (std::size_t k = 0; k < row.size(); ++k) r += k == 0 ? "?" : "   ?";
      out.push_back(r);
    }
    out.emplace_back("");
    row.clear();
    in_loop = false;
  };
  for (const form_entry& e : form_entries) {
    if (e.step != step) {
      // Must run before step is updated, because end_loop tests step to recognise the author loop.
      end_loop();
      if (step < 7 && e.step >= 7) {
        // The sections of one structure, under its own data block.
        out.push_back(separator);
        out.emplace_back("");
        out.emplace_back("# Sections 5 to 10 hold the data of one structure; for more than one,");
        out.emplace_back("# repeat them, each under its own data_ line, at the end of the file.");
        out.emplace_back("");
        const std::string c(trim_right(code));
        out.push_back(c.empty() ? "data_?" : "data_" + c);
        out.emplace_back("");
      }
      step = e.step;
    }
    // Comes after the step handling, so an entry of the other kind still moves the section on.
    if (e.kind >= 0 && e.kind != kind) continue;
    const std::string t = e.text;
    switch (e.form) {
      case 'h':
        end_loop();
        out.push_back(step == 3 ? "#" + std::string(78, '=') : separator);
        out.emplace_back("");
        out.push_back(t);
        out.emplace_back("");
        break;
      case 'L':
        end_loop();
        out.emplace_back("loop_");
        in_loop = true;
        loop_indent = true;
        break;
      case 'n': {
        // Once one of these names is met, the rest of the loop loses its indent too, until the
        // next 'L' sets it again.
        if (t.rfind("_geom_angle", 0) == 0 || t.rfind("_geom_torsion", 0) == 0 || t.rfind("_geom_hbond", 0) == 0)
          loop_indent = false;
        out.push_back((loop_indent ? "    " : "") + t);
        row.push_back(t);
        break;
      }
      case 'c':
        if (!in_loop && !out.empty()) {
          out.back() += "  " + t;
        } else if (!out.empty()) {
          // The remark has to join the last name before end_loop adds the value row. It also ends
          // the loop, so it belongs after the loop's final name.
          out.back() += "  " + t;
          end_loop();
        }
        break;
      case 'i':
        end_loop();
        out.push_back(item_line(t));
        break;
      case 't':
        end_loop();
        out.push_back(t);
        // CIF text fields are delimited by a semicolon in the first column, so these lines are
        // never indented.
        out.emplace_back(t == "_publ_section_synopsis" ? ";  ?" : "; ?");
        out.emplace_back(";");
        break;
      case 'e':
        end_loop();
        out.push_back(t);
        out.emplace_back(";");
        out.emplace_back(";");
        break;
      default: break;
    }
  }
  // A loop at the end of the table has no following entry to close it.
  end_loop();
  out.emplace_back("");
  out.emplace_back("#===END");
  out.push_back(separator);
  out.emplace_back("");
  out.emplace_back("# Further structures may be added here, each as a data block");
  out.emplace_back("# with sections 5 to 10.");
  out.emplace_back("");
  for (const char* l : charset) out.emplace_back(l);
  save_or_error(std::string(trim_right(filename)), out);
}

void write_cif_powder_profile(std::string_view filename, int block) {
  init_err_form();
  std::vector<std::string> out;
  out.emplace_back("data_profile");
  out.emplace_back("");
  // Block 0 leaves the identifier open as "?"; another number is padded to three places, so 7 is
  // written as two spaces and "7" from column 20.
  if (block == 0) {
    out.emplace_back("_pd_block_id      ?");
  } else {
    char num[16];
    std::snprintf(num, sizeof num, "%3d", block);
    std::string l = "_pd_block_id";
    l.resize(19, ' ');
    out.push_back(l + num);
  }
  out.emplace_back("");
  out.emplace_back("loop_");
  out.emplace_back("    _pd_proc_point_id");
  out.emplace_back("    _pd_proc_2theta_corrected             # one of");
  out.emplace_back("    _pd_proc_energy_incident              # these");
  out.emplace_back("    _pd_proc_d_spacing                    # three");
  out.emplace_back("    _pd_proc_intensity_net");
  out.emplace_back("    _pd_calc_intensity_net");
  out.emplace_back("    _pd_proc_ls_weight");
  // One "?" for each of the seven names above. Whoever keeps just one of the three alternatives
  // must also drop two of these, since CIF needs the values to match the names in number.
  out.emplace_back("?   ?   ?   ?   ?   ?   ?");
  out.emplace_back("");
  for (const char* l : charset) out.emplace_back(l);
  save_or_error(std::string(trim_right(filename)), out);
}
