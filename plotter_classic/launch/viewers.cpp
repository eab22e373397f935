// The viewers of exported pictures and chosen files, the manuals, the web
// browser and the dialog that names these system applications.
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::launch {
namespace {

void box(const std::string& text) { vexmira_params.message_answer = kit::rw::message_box(text, "Vexmira"); }

// An entry of the system applications: the program (the text inside the
// quotes when the entry is quoted).
std::string program_of(std::string_view entry) {
  const std::string_view e = trim_both(entry);
  auto quote = [](char c) { return c == '"' || c == '\''; };
  // At least two characters are required, so that a lone quote is not taken as both the opening
  // and the closing one.
  if (e.size() >= 2 && quote(e.front()) && quote(e.back())) return std::string(e.substr(1, e.size() - 2));
  return std::string(e);
}

// The program exists: as the file named, or, for a bare name, on the PATH.
bool program_exists(const std::string& program) {
  // A name with a separator is a path and is tested as it stands, without a search of PATH.
  if (program.find('/') != std::string::npos || program.find('\\') != std::string::npos)
    return kit::os::file_exists(program);
  if (kit::os::file_exists(program)) return true;
  const std::string path = kit::os::env("PATH");
  std::size_t a = 0;
  // Walks the colon-separated entries and skips empty ones: "/usr/bin::/bin" tests two folders.
  // The bound includes path.size(), so an empty PATH makes one pass that tests nothing and then
  // ends, because a always moves past b.
  while (a <= path.size()) {
    std::size_t b = path.find(':', a);
    if (b == std::string::npos) b = path.size();
    if (b > a && kit::os::file_exists(path.substr(a, b - a) + "/" + program)) return true;
    a = b + 1;
  }
  return false;
}

// The existence test of the family: false after its box.
bool viewer_ready(std::string_view entry) {
  if (program_exists(program_of(entry))) return true;
  box(std::string(trim_both(entry)) + " doesn't exist !");
  return false;
}

// Program and file are separate arguments, so blanks in either name need no quoting. It does not
// wait for the viewer, and start_program itself reports a failed start.
void start_viewer(std::string_view entry, const std::string& file) {
  start_program({program_of(entry), std::string(trim_both(file))}, vexmira_params.working_directory.str(), false);
}

// The file dialog of a kind, showing the initial name: the chosen name
// becomes data_file_name.
bool choose(const std::string& title, const kit::rw::filter& f, std::string_view initial = {}) {
  auto& p = vexmira_params;
  const auto chosen = kit::rw::get_open_file_name(title, p.working_directory.trimmed(), {f}, true, initial);
  if (!chosen) return false;
  p.data_file_name = *chosen;
  return true;
}

// run_bmp_viewer and run_hgl_viewer.
void family(const text& viewer, text& file, const char* title, const kit::rw::filter& f, const char* none) {
  auto& p = vexmira_params;
  if (trim_both(file.view()).empty() && !choose(title, f)) return;
  if (trim_both(viewer.view()).empty()) return box(none);
  if (!viewer_ready(viewer.view())) return;
  start_viewer(viewer.view(), p.data_file_name.str());
}
}  // namespace

// Asks before starting the viewer of an exported picture; kind is "BMP", "PS" or "HGL", in
// capitals.
void launch_appli(std::string_view kind) {
  // Static, so another kind shows the question of the last call, empty at first, and OK then
  // starts nothing.
  static std::string question;
  if (kind == "BMP") question = "Launch the BMP viewer ?";
  else if (kind == "PS") question = "Launch the PostScript viewer ?";
  else if (kind == "HGL") question = "Launch the HGL viewer ?";
  // The question stands over a small window of its own, closed on every way out.
  kit::rw::window_spec spec;
  spec.title = "Vexmira";
  spec.left = 0.4, spec.top = 0.4, spec.width = 0.2, spec.height = 0.1;
  struct parent_window {
    int win;
    ~parent_window() {
      // The window may already have gone by the time the function ends, so it is destroyed only if
      // it still exists.
      if (win >= 0 && kit::rw::window_exists(win)) kit::rw::destroy_window(win);
    }
  } parent{kit::rw::create_window(spec)};
  using item = kit::rw::dialog_item;
  std::vector<item> items(2);
  items[0].kind = item::label;
  items[0].caption = std::string(trim_both(question));
  items[1].kind = item::label;
  add_ok_cancel(items);
  // 1 is the OK answer; every other result leaves without starting anything.
  if (kit::rw::dialog_box(items, "Vexmira") != 1) return;
  if (kind == "BMP") run_bmp_viewer();
  else if (kind == "PS") run_ps_viewer();
  else if (kind == "HGL") run_hgl_viewer();
}

void run_ps_viewer() {
  auto& p = vexmira_params;
  const bool none = trim_both(p.postscript_viewer.view()).empty();
  // Unlike the BMP and HGL viewers, a missing entry is reported before the file is asked for. The
  // dialog still follows and its choice still sets data_file_name; only then does the function
  // end.
  if (none) box(" No PostScript viewer defined in the Vexmira.Set file!");
  else if (!viewer_ready(p.postscript_viewer.view())) return;
  if (trim_both(p.ps_file_name.view()).empty() &&
      !choose("Select a PostScript file:", {"PostScript file", "*.PS;*.EPS"}))
    return;
  if (none) return;
  start_viewer(p.postscript_viewer.view(), p.data_file_name.str());
}

void run_bmp_viewer() {
  auto& p = vexmira_params;
  family(p.bmp_viewer, p.bmp_file_name, "Select a bitmap file:", {"Bitmap file", "*.BMP"},
         " No BMP viewer defined in the Vexmira.Set file!");
}

void run_hgl_viewer() {
  auto& p = vexmira_params;
  family(p.hgl_viewer, p.hgl_file_name, "Select a HGL file:", {"HGL file", "*.HGL"},
         " No HGL viewer defined in the Vexmira.Set file!");
}

// Opens a file of the given kind in its viewer. Kinds are matched exactly and in capitals, and an
// unknown one does nothing. The CIF kind takes its file from the current PCR file when it can; the
// others ask.
void run_viewer(std::string_view kind) {
  auto& p = vexmira_params;
  struct row {
    const char* kind;
    // A pointer to the settings field rather than its value, so the static table follows later
    // changes made in the dialog.
    text params::*viewer;
    kit::rw::filter f;
  };
  static const row rows[5] = {{"PDF", &params::pdf_reader, {"PDF file", "*.pdf"}},
                              {"POSTSCRIPT", &params::postscript_viewer, {"PostScript file", "*.PS;*.EPS"}},
                              {"BITMAP", &params::bmp_viewer, {"Bitmap file", "*.BMP"}},
                              {"HGL", &params::hgl_viewer, {"HGL file", "*.HGL"}},
                              {"CIF", &params::cif_viewer, {"CIF file", "*.CIF"}}};
  const row* r = nullptr;
  for (const auto& x : rows)
    if (kind == x.kind) r = &x;
  if (r == nullptr) return;
  bool fixed_file = false;
  // For a PCR file "lab6.pcr" the name looked for is "lab6.CIF", and an existing "lab6.cif" is
  // found as well. A PCR name without a dot leaves fixed_file false, so the user is asked as for
  // the other kinds.
  if (kind == "CIF") {
    const std::string pcr = p.pcr_file.str();
    const std::size_t dot = pcr.find('.');
    if (dot != std::string::npos) {
      // The CIF the job wrote, in any letter case.
      const std::string cif = pcr.substr(0, dot + 1) + "CIF";
      const std::string found = find_any_case(cif);
      // If no file matches in any letter case, the name ending in capitals is used as it stands.
      p.chosen_file_name = found.empty() ? cif : found;
      p.data_file_name = p.chosen_file_name;
      fixed_file = true;
    }
  }
  const text& viewer = p.*(r->viewer);
  if (trim_both(viewer.view()).empty())
    return box(" Please define a " + std::string(kind) + " viewer in the Vexmira.set file!");
  if (!viewer_ready(viewer.view())) return;
  if (!fixed_file) {
    // The dialog starts from the file chosen last, which the next line keeps up to date for the
    // following call.
    if (!choose("Select a " + std::string(kind) + " file:", r->f, trim_both(p.chosen_file_name.view()))) return;
    p.chosen_file_name = p.data_file_name;
  }
  start_viewer(viewer.view(), p.data_file_name.str());
}

// With the Quorvel directory defined, the manual is looked for in its docs folder and then in
// tutorials; otherwise the name is used as given. The box for a missing manual therefore names the
// last place tried.
void run_pdf_reader(std::string_view name) {
  auto& p = vexmira_params;
  const std::string n(trim_both(name));
  const std::string q = p.quorvel_directory.str();
  std::string file = p.quorvel_env_defined == 1 ? macros::join_path(macros::join_path(q, "docs"), n) : n;
  if (!kit::os::file_exists(file) && p.quorvel_env_defined == 1)
    file = macros::join_path(macros::join_path(q, "tutorials"), n);
  // Set before the existence test, so after a failure data_file_name holds the path that was not
  // found.
  p.data_file_name = file;
  if (!kit::os::file_exists(file)) return box(file + " doesn't exist !");
  if (trim_both(p.pdf_reader.view()).empty()) return box(" No PDF reader defined in the Vexmira.Set file!");
  if (!viewer_ready(p.pdf_reader.view())) return;
  start_viewer(p.pdf_reader.view(), file);
}

// Turns a menu key into what the browser opens: first the fixed web pages, then the local pages in
// docs, and otherwise the key itself, so a caller may also pass an address or a path directly.
// Keys are compared exactly, and local pages are not tested for existence.
std::string browser_target(std::string_view key) {
  const std::string docs = macros::join_path(vexmira_params.quorvel_directory.str(), "docs");
  static const char* const web[6][2] = {
      {"vexmira.htm", "https://www.quorvel-suite.org/vexmira/"},
      {"download_vexmira", "https://www.quorvel-suite.org/vexmira/download/"},
      {"qvz", "https://www.quorvel-suite.org/"},
      {"download_qvz", "https://www.quorvel-suite.org/download/"},
      {"ccp14", "https://www.ccp14.cryos.net/"},
      {"iucr_powder", "https://www.iucr.org/resources/commissions/powder-diffraction"}};
  for (const auto& w : web)
    if (key == w[0]) return w[1];
  for (const char* d : {"Quorvel_news.htm", "vexmira_news.htm", "zqp_frame.htm", "irvanta.htm", "sorvane.htm"})
    if (key == d) return macros::join_path(docs, d);
  return std::string(key);
}

void launch_browser(std::string_view key) {
  auto& p = vexmira_params;
  const std::string browser = p.browser_program.str();
  // A blank entry skips this test, whose box would have no program to name, and gets its own
  // message below.
  if (!trim_both(browser).empty() && !viewer_ready(browser)) return;
  const std::string target = browser_target(trim_both(key));
  if (trim_both(browser).empty()) return box(" No browser defined in the Vexmira.Set file!");
  start_viewer(browser, target);
}

// ---- the system applications dialog ----

namespace {
struct app_row {
  const char* label;
  text params::*field;
  const char* title;
};
// The order here is the order of the dialog rows, and browse_exe finds its entry from the button
// number. The bounds 6 and 7 in browse_exe and define_system_applications must follow any change
// in the number of entries.
const app_row app_rows[7] = {{"Editor:", &params::editor_program, "Select editor"},
                             {"Browser:", &params::browser_program, "Select Internet browse"},
                             {"PostScript viewer:", &params::postscript_viewer, "Select PostScript viewer"},
                             {"PDF reader:", &params::pdf_reader, "Select PDF reader"},
                             {"BMP viewer:", &params::bmp_viewer, "Select BMP viewer"},
                             {"HGL reader:", &params::hgl_viewer, "Select HGL viewer"},
                             {"CIF reader:", &params::cif_viewer, "Select CIF viewer"}};
}  // namespace

// Handles the Browse button with the given number, counted from 1: buttons are 3, 6, up to 21.
// Button 9 gives entry 2, the PostScript viewer, and its edit field is at index 9 - 2 = 7 of the
// zero-based item list. Other numbers are ignored. The return value is 1 in every case.
int browse_exe(int item) {
  const int r = item / 3 - 1;
  if (r < 0 || r > 6 || item % 3 != 0) return 1;
  // With a dialog open, the text in its field counts, including what the user has just typed;
  // without one, the stored setting is used.
  auto* items = kit::rw::current_dialog_items();
  std::string current = items != nullptr ? (*items)[static_cast<std::size_t>(item - 2)].text
                                         : (vexmira_params.*(app_rows[r].field)).str();
  const std::string_view c = trim_both(current);
  browse_dialog_box.browse_file =
      c.size() >= 2 && c.front() == '"' && c.back() == '"' ? std::string(c.substr(1, c.size() - 2)) : std::string(c);
  // On this system programs rarely end in .exe: all files are offered too.
  const auto chosen = kit::rw::get_open_file_name(app_rows[r].title, "",
                                                  {{"executable file", "*.exe"}, {"All files", "*"}});
  if (!chosen) return 1;
  browse_dialog_box.browse_file = *chosen;
  // Only the field on screen changes here. The setting itself is stored when the dialog is closed
  // with OK.
  if (items != nullptr) {
    (*items)[static_cast<std::size_t>(item - 2)].text = std::string(trim_both(*chosen));
    kit::rw::update_dialog_item(static_cast<std::size_t>(item - 2));
  }
  return 1;
}

// Shows one label, edit field and button per entry and stores the fields only on OK. dialog_ok
// tells the caller which way it ended; after a cancel all settings are as before.
void define_system_applications() {
  auto& p = vexmira_params;
  using item = kit::rw::dialog_item;
  std::vector<item> items;
  for (int r = 0; r < 7; ++r) {
    item l;
    l.kind = item::label;
    l.caption = app_rows[r].label;
    item e;
    e.kind = item::edit;
    e.text = (p.*(app_rows[r].field)).str();
    item b;
    b.kind = item::button;
    b.caption = "Browse";
    // A copy for each row, captured by value, since the button is pressed long after this pass of
    // the loop has ended.
    const int number = 3 * (r + 1);
    b.proc = [number] { browse_exe(number); };
    items.push_back(l);
    items.push_back(e);
    items.push_back(b);
  }
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, "Define system applications:") != 1) {
    p.dialog_ok = 0;
    return;
  }
  // The edit field of row r is the second of its three items: row 0 is at index 1 and row 6 at 19.
  // OK and Cancel follow at 21 and 22.
  for (int r = 0; r < 7; ++r) p.*(app_rows[r].field) = std::string(trim_both(items[3 * r + 1].text));
  p.dialog_ok = 1;
}

}  // namespace vexmira::launch
