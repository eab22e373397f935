// io_formats: the error state and the two whole-file entry points.
#include "structure_files/io_formats.h"
#include "base/long_lines.h"
#include "base/paths.h"
#include "base/units.h"
#include "structure_files/io_formats_detail.h"

#include <fcntl.h>
#include <sys/mman.h>  // madvise: the pages of a fresh buffer asked for at once
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <memory>
#include <new>
#include <string>

#include "symmetry/symmetry_tables.h"  // the settings of a number
#include "text/string_utilities.h"  // number_lines, reading_lines, l_case

namespace {

// The module's work arrays: the lines of the file being read and the atoms of
// a crystal of molecules before they are copied.
thread_local std::vector<file_line> line_buffer;
thread_local std::vector<std::string> cif_buffer;  // the lines uncut, however long
thread_local atom_list temp_atoms;
thread_local bool cif_ctrl_z_free = false;  // the CIF just loaded holds no Ctrl-Z

// True when a unit of the run holds the file open (it is then read there).
bool held_on_a_unit(const std::string& path) {
  const std::string want = normal_path(path);
  for (int u = 1; u <= unit_max; ++u)
    if (u != unit_stdin && u != unit_stdout && unit_connected(u) && !unit_path(u).empty() &&
        normal_path(unit_path(u)) == want)
      return true;
  return false;
}

// The offset of the first byte of the text that no text holds (a control
// byte but tab, LF, VT, FF, CR and the DOS end mark), or npos. Eight bytes at
// a time: only a word holding a byte below 0x20 is looked into.
std::size_t first_control_byte(std::string_view t) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto bad = [](unsigned char c) { return c < 0x20 && !(c >= 0x09 && c <= 0x0d) && c != 0x1a; };
  std::size_t i = 0;
  for (; i + 8 <= t.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, t.data() + i, 8);
    if (((w - ones * 0x20) & ~w & highs) == 0) continue;
    for (std::size_t k = i; k < i + 8; ++k)
      if (bad(static_cast<unsigned char>(t[k]))) return k;
  }
  for (; i < t.size(); ++i)
    if (bad(static_cast<unsigned char>(t[i]))) return i;
  return std::string_view::npos;
}

// The line (from 1) of the byte at the offset: line ends before it counted
// as split_lines takes them (LF, CR LF, a lone CR).
std::size_t line_of_offset(std::string_view t, std::size_t at) {
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i)
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 == t.size() || t[i + 1] != '\n'))) ++line;
  return line;
}

// A CIF's lines, however long (the reader holds the file whole anyway: its
// memory is the file's, with no bound on a line): the file, found as the
// text readers find it (its name in any letter case, a result of the run
// where the run writes it), read in one piece and split. A file a unit holds
// open is read on that unit. False when it cannot be read; *control (when no
// npos) is the line of a byte no text holds.
bool load_cif_lines(const std::string& name, std::vector<std::string>& raw, std::size_t& control) {
  raw.clear();
  control = 0;
  cif_ctrl_z_free = false;
  const std::optional<std::string> found = find_file_any_case(normal_path(name));
  if (!found) return false;
  if (held_on_a_unit(*found)) {
    if (!string_detail::load_lines(name, -1, raw)) return false;
    for (std::size_t i = 0; i < raw.size() && control == 0; ++i)
      if (first_control_byte(raw[i]) != std::string_view::npos) control = i + 1;
    return true;
  }
  const std::string path = unit_result_name(normal_path(*found));
  if (!unit_input_file(path)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The file read whole into a buffer kept from one reading to the next (its
  // pages are asked for once in a process). Not mapped: a file another
  // program cuts short while it is read would end this one.
  struct file_buffer {
    std::unique_ptr<char[]> data;  // not cleared: the reading fills it
    std::size_t size = 0;
    bool grow(std::size_t want, std::size_t keep) {
      if (size >= want) return true;
      std::unique_ptr<char[]> more(new (std::nothrow) char[want]);
      if (!more) return false;
      io_formats_detail::prefault(more.get(), want);  // its pages asked for at once
      if (keep > 0) std::memcpy(more.get(), data.get(), keep);
      data = std::move(more);
      size = want;
      return true;
    }
    void release_if_large() {
      if (size > (std::size_t{16} << 20)) data.reset(), size = 0;
    }
  };
  thread_local file_buffer whole_file;
  struct stat st {};
  std::size_t want = 1 << 16;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) want = static_cast<std::size_t>(st.st_size) + 1;
  std::size_t have = 0;
  for (bool room = whole_file.grow(want, 0);; ) {
    // Full before its end (a file that grew meanwhile, or one of no known
    // size): twice the room.
    if (room && have == whole_file.size) room = whole_file.grow(2 * whole_file.size, have);
    if (!room) {
      ::close(fd);
      return false;
    }
    const ssize_t got = ::read(fd, whole_file.data.get() + have, whole_file.size - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(fd);
  const std::string_view whole(whole_file.data.get(), have);
  const std::string_view text = whole.substr(whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
  cif_ctrl_z_free = std::memchr(text.data(), 0x1a, text.size()) == nullptr;
  // A byte no text holds (an image, a program): refused by its line, the
  // file not split (only its head is kept, for the caller's look at its
  // first bytes).
  if (const std::size_t bad = first_control_byte(text); bad != std::string_view::npos) {
    control = line_of_offset(text, bad);
    raw.emplace_back(text.substr(0, std::min<std::size_t>(text.size(), 4096)));
    whole_file.release_if_large();
    return true;
  }
  // Split as split_lines splits (LF, CR LF, a lone CR), into an array whose
  // pages are asked for at once.
  raw.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  io_formats_detail::prefault(raw.data(), raw.capacity() * sizeof(std::string));
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* e = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(e - p));
    if (cr && static_cast<const char*>(cr) + 1 != e) {
      e = static_cast<const char*>(cr);
      raw.emplace_back(p, e);
      p = e + 1;
      continue;
    }
    raw.emplace_back(p, cr ? e - 1 : e);
    p = e + 1;
  }
  // A large file's buffer is not held for the rest of the program.
  whole_file.release_if_large();
  return true;
}

// The lines of the file into the line buffers; false (with the message) when
// the file is missing, a folder, unreadable or empty. The lines of 132
// characters only when fixed (the keyword and SHELX readers, or a caller who
// asks for them): a CIF is held once, uncut, beside its parse.
bool load_file(std::string_view filename, file_list* file_lines, bool fixed = true) {
  if (file_lines) {
    file_lines->nlines = 0;
    file_lines->line.clear();
  }
  line_buffer.clear();
  cif_buffer.clear();
  const std::string name(trim_right(filename));
  const std::string shown = name.substr(0, std::min<std::size_t>(name.size(), 141));
  init_err_string();  // a fault left by an earlier reading is not this file's
  // A FIFO or a device is told for what it is before anything opens it (a
  // FIFO would hold the open up).
  if (const std::string what = describe_non_regular_file(name); !what.empty() && what != "a folder") {
    set_error(err_form, err_form_mess, shown, " is " + what + ", not a file");
    init_err_string();
    return false;
  }
  // The file is read once, whole.
  std::vector<std::string> raw;
  long_line_said_here stop;  // a line over any input's: said below, in the reader's own words
  std::size_t control = 0;   // the line of a byte no text holds (a CIF's, found as it is read)
  bool unreadable = false;
  if (fixed) {
    string_detail::load_lines(name, -1, raw);
  } else {
    unreadable = !load_cif_lines(name, raw, control);
  }
  int count = static_cast<int>(raw.size());
  if (count <= 0) {
    std::error_code ec;
    if (stop.line() > 0) {
      set_error(err_form, err_form_mess, long_line_text(shown, stop.line()));
    } else if (std::filesystem::is_directory(name, ec)) {
      set_error(err_form, err_form_mess, shown, " is a folder, not a file");
    } else if (!std::filesystem::exists(name, ec)) {
      set_error(err_form, err_form_mess, "The file ", shown, " does not exist");
    } else if (string_error || unreadable) {
      set_error(err_form, err_form_mess, "The file ", shown, " cannot be read");
    } else {
      set_error(err_form, err_form_mess, "The file ", shown, " contains nothing");
    }
    init_err_string();
    return false;
  }
  // A byte-order mark (files of Windows programs begin with one) is no text.
  if (raw[0].compare(0, 3, "\xEF\xBB\xBF") == 0) raw[0].erase(0, 3);
  if (raw[0].compare(0, 2, "\xFF\xFE") == 0 || raw[0].compare(0, 2, "\xFE\xFF") == 0) {
    set_error(err_form, err_form_mess, "The file ", shown, " is UTF-16 text, which this reader does not read");
    return false;
  }
  // A control byte that no text holds (a NUL, as in an image or a program):
  // not a structure file of any kind. Tabs, form feeds and the DOS end mark
  // are left to the readers.
  if (fixed)
    for (std::size_t i = 0; i < raw.size() && control == 0; ++i)
      if (first_control_byte(raw[i]) != std::string_view::npos) control = i + 1;
  if (control > 0) {
    set_error(err_form, err_form_mess, "The file ", shown, " is not a text file (line ", control, ")");
    return false;
  }
  if (fixed || file_lines) {
    line_buffer.reserve(raw.size());
    for (const std::string& l : raw) line_buffer.emplace_back(l);
  }
  cif_buffer = std::move(raw);
  if (file_lines) {
    file_lines->nlines = count;
    file_lines->line = line_buffer;
  }
  // The keyword and SHELX readers hold lines of 132 characters (the caller
  // who asked for the lines has them cut so): a data line longer than that
  // would lose its end without a word. Comments ("!", "#", REM) and titles
  // may be longer.
  if (fixed) {
    const std::size_t limit = file_line().view().size();
    for (std::size_t i = 0; i < cif_buffer.size(); ++i) {
      const std::string& l = cif_buffer[i];
      if (l.size() <= limit) continue;
      std::size_t end = l.size();
      while (end > limit && (l[end - 1] == ' ' || l[end - 1] == '\t' || l[end - 1] == '\r')) --end;
      if (end <= limit) continue;
      const std::size_t at = l.find_first_not_of(" \t");
      const std::string head = u_case(l.substr(at, 4));
      if (l[at] == '!' || l[at] == '#' || head == "REM " || head == "REM\t" || head == "TITL") continue;
      if (l.find('!') != std::string::npos && l.find('!') < limit) continue;  // the rest is a comment
      set_error(err_form, err_form_mess, " Line ", i + 1, " of the file ", std::filesystem::path(name).filename().string(),
                " is longer than ", limit, " characters, the most this reader takes");
      return false;
    }
  }
  return true;
}

// The file's lines are not kept after a reading.
void release_buffers() {
  std::vector<file_line>().swap(line_buffer);
  std::vector<std::string>().swap(cif_buffer);
}

// A reading the system has no memory for: said with the file's name and
// size, the lists it was filling emptied (the memory given back).
void out_of_memory(std::string_view filename, atom_list& atoms, file_list* file_lines) {
  deallocate_atom_list(atoms);
  if (file_lines) {
    file_lines->nlines = 0;
    std::vector<file_line>().swap(file_lines->line);
  }
  release_buffers();
  const std::string name(trim_right(filename));
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(name, ec);
  set_error(err_form, err_form_mess, "No memory to read the file ",
            std::filesystem::path(name).filename().string().substr(0, 60), " (",
            ec ? std::string("size unknown") : std::to_string(bytes) + " bytes", ")");
}

// The CIF's lines marked, while they are read, as holding no Ctrl-Z when
// the loader found none.
struct ctrl_z_checked {
  explicit ctrl_z_checked(bool free) {
    io_formats_detail::lines_without_ctrl_z = free && !cif_buffer.empty() ? cif_buffer.data() : nullptr;
  }
  ~ctrl_z_checked() { io_formats_detail::lines_without_ctrl_z = nullptr; }
  ctrl_z_checked(const ctrl_z_checked&) = delete;
  ctrl_z_checked& operator=(const ctrl_z_checked&) = delete;
};

// The file's name for the readers' messages while it is read.
struct naming_source {
  explicit naming_source(std::string_view filename) {
    const std::string name(trim_right(filename));
    io_formats_detail::source_file = std::filesystem::path(name).filename().string();
  }
  ~naming_source() { io_formats_detail::source_file.clear(); }
  naming_source(const naming_source&) = delete;
  naming_source& operator=(const naming_source&) = delete;
};

// The first three characters of the mode text, lower-cased, blank-padded.
std::string mode_word(std::optional<std::string_view> mode) {
  std::string w = mode ? std::string(mode->substr(0, std::min<std::size_t>(3, mode->size()))) : std::string();
  w.resize(3, ' ');
  return l_case(w);
}

}  // namespace

void io_formats_detail::prefault(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr std::size_t page = 4096, worth = 8 * page;
  if (bytes < worth) return;
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t lo = (at + page - 1) / page * page, hi = (at + bytes) / page * page;
  if (hi > lo) madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

bool io_formats_detail::fresh_atom_list(int n, atom_list& atoms) {
  empty_atom_list(atoms);
  try {
    const std::size_t want = static_cast<std::size_t>(std::max(n, 0));
    if (atoms.atom.capacity() < want) {
      atoms.atom.reserve(want);
      prefault(atoms.atom.data(), want * sizeof(atom_type));
    }
    atoms.atom.resize(want);
  } catch (const std::bad_alloc&) {
    deallocate_atom_list(atoms);
    return false;
  } catch (const std::length_error&) {
    deallocate_atom_list(atoms);
    return false;
  }
  atoms.natoms = std::max(n, 0);
  return true;
}

std::string io_formats_detail::file_prefix() { return source_file.empty() ? std::string() : " " + source_file + ":"; }

std::string io_formats_detail::cell_values_text(const std::array<float, 6>& c) {
  std::string t;
  for (const float v : c) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    if (!t.empty()) t += ' ';
    t.append(buf, r.ptr);
  }
  return t;
}

std::string io_formats_detail::file_of_kind(std::string_view kind) {
  return std::string(kind) + " file" + (source_file.empty() ? std::string() : " " + source_file);
}

void init_err_form() { clear_error(err_form, err_form_mess); }

void clear_job_info(job_info& job) {
  job.Patt_typ.clear();
  job.Phas_nam.clear();
  job.cmd.clear();
  job.range_stl.clear();
  job.range_q.clear();
  job.range_d.clear();
  job.range_2theta.clear();
  job.range_Energy.clear();
  job.range_tof.clear();
  job.Lambda.clear();
  job.ratio.clear();
  job.dtt1.clear();
  job.dtt2.clear();
}

void readn_set_xtal_structure_split(std::string_view filename, crystal_cell& cell, space_group& spg,
                                    atom_list& atoms, std::optional<std::string_view> mode,
                                    std::optional<int> phase, job_info* job, file_list* file_lines) {
  io_formats_detail::empty_atom_list(atoms);
  if (job) clear_job_info(*job);
  init_err_form();
  const std::string w = mode_word(mode);
  try {
    if (!load_file(filename, file_lines, w != "cif")) return;
    const naming_source named(filename);
    const int n = static_cast<int>(cif_buffer.size());
    if (w == "cif") {
      const ctrl_z_checked checked(cif_ctrl_z_free);
      readn_set_xtal_cif(cif_buffer, n, cell, spg, atoms, phase);
    } else if (w == "shx") {
      readn_set_xtal_shx(line_buffer, n, cell, spg, atoms);
    } else {
      readn_set_xtal_zkf(line_buffer, n, cell, spg, atoms, phase, job);
    }
  } catch (const std::bad_alloc&) {
    out_of_memory(filename, atoms, file_lines);
  }
  release_buffers();
}

void readn_set_xtal_structure_molcr(std::string_view filename, molecular_crystal& crystal,
                                    std::optional<std::string_view> mode, std::optional<int> phase,
                                    job_info* job, file_list* file_lines) {
  crystal.Atm.clear();
  crystal.atm_count = 0;
  crystal.Mol.clear();
  crystal.mol_count = 0;
  if (job) clear_job_info(*job);
  deallocate_atom_list(temp_atoms);
  init_err_form();
  const std::string w = mode_word(mode);
  try {
    if (!load_file(filename, file_lines, w != "cif")) return;
    const naming_source named(filename);
    const int n = static_cast<int>(cif_buffer.size());
    if (w == "cif") {
      const ctrl_z_checked checked(cif_ctrl_z_free);
      readn_set_xtal_cif(cif_buffer, n, crystal.cell, crystal.spg, temp_atoms, phase);
    } else if (w == "shx") {
      readn_set_xtal_shx(line_buffer, n, crystal.cell, crystal.spg, temp_atoms);
    } else {
      readn_set_xtal_zkf(line_buffer, n, crystal.cell, crystal.spg, temp_atoms, phase, job);
      // The molecules only after a crystal pass that succeeded: a failure of the
      // cell, the group or an atom is not to be replaced by the molecules' result.
      if (!err_form) readn_set_xtal_zkf_molec(line_buffer, n, crystal);
    }
  } catch (const std::bad_alloc&) {
    crystal.Mol.clear();
    crystal.mol_count = 0;
    out_of_memory(filename, temp_atoms, file_lines);
  }
  if (!err_form) {
    crystal.atm_count = temp_atoms.natoms;
    if (crystal.atm_count > 0)
      crystal.Atm.assign(temp_atoms.atom.begin(), temp_atoms.atom.begin() + crystal.atm_count);
    if (crystal.cell.cell_lengths[0] > 0.0f && crystal.cell.cell_lengths[1] > 0.0f &&
        crystal.cell.cell_lengths[2] > 0.0f)
      for (int k = 0; k < crystal.mol_count; ++k) crystal.Mol[static_cast<std::size_t>(k)].In_Crystal = true;
  }
  deallocate_atom_list(temp_atoms);
  release_buffers();
}

std::string io_formats_detail::number_alone_warning(int line, const space_group& g) {
  bool origins = false, axes = false;
  for (int i = 1; i <= spgr_info_rows_count; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    if (r.number != g.number || r.setting_note.blank()) continue;
    const char c = r.setting_note.view()[0];
    origins = origins || c == '1';
    axes = axes || c == 'R';
  }
  if (!origins && !axes) return std::string();
  const std::string_view note = g.table_setting.trimmed();
  const char used = note.empty() ? ' ' : note[0];
  const std::string setting = origins ? (used == '1' ? "origin choice 1" : "origin choice 2")
                                      : (used == 'R' ? "rhombohedral axes" : "hexagonal axes");
  return "Line " + std::to_string(line) + ": the space group number " + std::to_string(g.number) +
         " does not say its " + (origins ? "origin choice; " : "axes; ") + setting + " (" +
         std::string(g.hm_symbol.trimmed()) + ") " + (origins ? "is" : "are") + " used";
}
