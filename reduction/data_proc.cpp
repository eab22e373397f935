// data_proc: message loop, handlers, dialog transfer and viewer of Sorvanex.
#include "reduction/data_proc.h"

#include <array>
#include <optional>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/front_end.h"
#include "kit/os/os.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace data_proc {

namespace gui = kit::gui;
namespace fe = kit::front_end;
using namespace data_init;

namespace {

// Save, Print and Run go together: all off while no control file has been read, all on after a
// successful read.
void switch_items(bool save, bool print, bool run) {
  gui::command_enable(cmd_save, save);
  gui::command_enable(cmd_print, print);
  gui::command_enable(cmd_run, run);
}

// Copies the view into a string of its own, so the result outlives the text it was cut from.
std::string trimmed(std::string_view s) { return std::string(trim_both(s)); }

// A formatted text without its line end.
std::string field(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Writes the elements row by row, the order in which matrix_of takes them back, so a matrix shown
// in a field and read again keeps its places. The layout must have room for nine numbers.
std::string matrix_text(const mat3f& m, const char* layout) {
  return field(ffmt_apart(layout, m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3)));
}

// The numbers of a text as getnum reads them; nullopt when a word is no number.
std::optional<std::vector<float>> numbers(std::string_view text) {
  // The two arrays are filled side by side by getnum and have room for 40 numbers; only the real
  // values are used here, the integers are dropped.
  std::array<float, 40> r{};
  std::array<int, 40> i{};
  int count = 0;
  // getnum reports failure through the shared string_error, so the flag is cleared before the
  // call, lest an older error be taken for this one, and again after a failure, so that it does
  // not leak into the next reader.
  init_err_string();
  getnum(text, r, i, count);
  if (string_error || count < 0) {
    init_err_string();
    return std::nullopt;
  }
  return std::vector<float>(r.begin(), r.begin() + count);
}

// Exactly n numbers, else nullopt.
std::optional<std::vector<float>> exactly(std::string_view text, std::size_t n) {
  // Too many numbers are refused like too few: "1 0 0 0" is no propagation vector. A blank text
  // never passes for n above zero.
  auto v = numbers(text);
  if (!v || v->size() != n) return std::nullopt;
  return v;
}

// The first nine numbers, row by row. v must hold at least nine; callers get it from exactly(...,
// 9), which sees to that.
mat3f matrix_of(const std::vector<float>& v) {
  std::array<float, 9> a{};
  for (std::size_t i = 0; i < 9; ++i) a[i] = v[i];
  return mat3f::from_rows(a);
}

// Label and access change together: a row in use reads "Domain 2" and can be typed in, a row out
// of use has no label and is read-only. Rows count from 1.
void label_domain(int row, bool on) {
  gui::grid_row_label(dlg_main, grid_domains, row, on ? "Domain " + std::to_string(row) : std::string());
  gui::cell_read_only(dlg_main, grid_domains, 1, row, !on);
}

// Changes only whether the fields can be used; what they contain stays.
void twin_fields_state(bool on) {
  for (int c : twin_fields) gui::put_state(dlg_main, c, on ? gui::field_state::enabled : gui::field_state::disabled);
}

// Rows 1..n labelled and open, rows n+1..3 blank-labelled and closed.
void domain_rows(int n) {
  // With n = 2, rows 1 and 2 are opened and row 3 closed; with n = 5, the second loop does
  // nothing. The grid must already have n rows.
  for (int r = 1; r <= n; ++r) label_domain(r, true);
  for (int r = n + 1; r <= 3; ++r) label_domain(r, false);
}

// One step of the N. Domains spin, from n to m = n +- 1.
void domain_step(int n, int m) {
  if (m < n) {
    // The grid is kept at three rows or more. Going from 5 to 4 deletes row 5, and from 4 to 3 row
    // 4; from 3 to 2, row 3 stays in place but is emptied and closed.
    if (m >= 3) {
      gui::grid_delete_rows(dlg_main, grid_domains, n, 1);
    } else {
      gui::clear_cell(dlg_main, grid_domains, 1, n);
      label_domain(n, false);
    }
    return;
  }
  // Rows 1 to 3 are already there and need only opening; from the fourth on, the grid is first
  // made one row longer.
  if (m > 3) gui::grid_rows(dlg_main, grid_domains, std::max(m, 3));
  label_domain(m, true);
}

bool may_drop_edits(sorvanex_state& s);

// The box of what the read warned of (a last line without its line end).
void warn_of_the_read(const sorvanex_state& s) {
  // The warnings are joined one to a line, so several of them still give a single box, and none
  // gives no box.
  std::string text;
  for (const std::string& w : s.job.warnings) text += (text.empty() ? "" : "\n") + w;
  if (!text.empty()) warning_message(text);
}

// Save: the dialog read, a file chosen, the control file written.
bool save(sorvanex_state& s) {
  // The dialog is read before a file is asked for: a value that is refused ends the save with
  // nothing chosen or written, and the caller gets false.
  read_dialog_info(s);
  if (s.error != 0) return false;
  gui::file_request r;
  r.save = true;
  r.filters = gui::parse_filters("Sorvane Input Files (*.red) |*.red|");
  r.title = "Save Sorvane Files";
  // The name offered comes from the code in the dialog, as in "abc" giving "abc.red"; with a blank
  // code it is the present file name.
  r.initial = s.job.code.blank() ? s.file_name : s.job.code.str() + ".red";
  r.make_current = true;
  const auto chosen = gui::choose_file(r);
  if (!chosen) return false;
  // Either slash ends the folder part, as does the separator held in the state. "/data/a.red"
  // gives the folder "/data/", its slash kept, and the name "a.red"; a bare name stands for the
  // current folder.
  const std::size_t sep = chosen->find_last_of(std::string("/\\") + s.separator);
  const std::string dir = sep == std::string::npos ? kit::os::cwd() : chosen->substr(0, sep + 1);
  // The folder is made current before the file is written, because from here on the file is named
  // without its folder.
  if (!kit::os::change_dir(dir)) {
    error_message("The working directory " + dir + " does not exist");
    return false;
  }
  s.work_dir = dir;
  s.file_name = sep == std::string::npos ? *chosen : chosen->substr(sep + 1);
  // The chosen file name decides the job's code, even over one just typed, and the field is set to
  // match: the run and the viewers build their file names from this code.
  s.job.code = code_of(s.file_name);
  gui::put_text(dlg_main, fld_code, s.job.code.str());
  show_status(s);
  // A file the user made read-only is read and shown, never written over.
  if (const std::string why = kit::os::write_refusal(s.file_name); !why.empty()) {
    error_message(why == "the file is read-only"
                      ? "The file " + s.file_name + " is read-only: the control file is not saved (save it under another name)"
                      : "Save procedure was impossible for the Input Sorvane File! " + s.file_name + ": " + why);
    return false;
  }
  if (data_param::write_sorvane_file(s.file_name, s.job) != 0) return false;
  // Marked only after the file is written, so the dialog still counts as changed after a save that
  // failed and the user is asked again before the edits are dropped.
  s.marks.mark(dlg_main);
  return true;
}

// True when the caller may go on to replace or close the job: nothing was changed, the user gave
// the edits up, or they were saved. New, Open, Exit and closing the window all ask here first.
bool may_drop_edits(sorvanex_state& s) {
  if (!s.marks.changed(dlg_main)) return true;
  std::string code = trimmed(gui::get_text(dlg_main, fld_code));
  if (code.empty()) code = "the control file";
  switch (fe::ask_save_changes(code, window_title)) {
    // A Yes counts only if the save succeeds. A refused value, a cancelled file choice or a failed
    // write stops the action that was asked for, and the edits stay in the dialog.
    case fe::save_answer::yes: return save(s);
    case fe::save_answer::no: return true;
    case fe::save_answer::cancel: return false;
  }
  return false;
}

void show_new(sorvanex_state& s) {
  write_dialog_info(s);
  // A new job leaves nothing of the last one in the disabled twin fields.
  for (int c : {fld_twin_name, fld_machine, fld_domain_spg, fld_ub, fld_ub_trf}) gui::put_text(dlg_main, c, "");
  for (int r = 1; r <= gui::grid_row_count(dlg_main, grid_domains); ++r) gui::clear_cell(dlg_main, grid_domains, 1, r);
  // The mark comes after the clearing above, so that clearing does not itself count as an edit.
  s.marks.mark(dlg_main);
}

// The run of a job: a stop puts back every file it replaces (the listing,
// the integrated and the rejected reflections).
fe::run_request run_request_of(const std::string& code) {
  return {{"sorvane", code}, kit::os::cwd(), 0, window_title, {code + ".out", code + ".int", code + ".rej"}};
}

void run(sorvanex_state& s) {
  // The run is given only the code, not the values in the dialog: what counts is the control file
  // on disk. That is why an edit switches Run off.
  const std::string code = s.job.code.str();
  if (code.empty()) {
    info_message("The input file passed to Sorvane program was empty!");
    return;
  }
  // No result of the run may be written over the reflection file it reads
  // (INPFIL named as a result, or a result name that is a link to it): the
  // box names both, and Sorvane is not started.
  const std::string input = trimmed(s.job.reflection_file.str());
  // Each of the three results is compared by file, not by spelling, before anything is started;
  // for the code "abc" these are abc.out, abc.int and abc.rej.
  for (const char* ext : {".out", ".int", ".rej"})
    if (run_same_file(code + ext, input)) {
      error_message("The result " + code + ext + " of the job " + code + " is the same file as its reflection file " +
                    input + " (INPFIL): Sorvane is not run, and " + input +
                    " is kept as it is. Give the results another code or the reflection file another name.");
      return;
    }
  // The listing's mark has to be taken before the run. Comparing with it afterwards tells a new
  // listing from one left by an earlier run, and only a new one is opened.
  const fe::file_mark before = fe::mark_file(code + ".out");
  const fe::run_result r = fe::run_console_program(run_request_of(code));
  if (fe::written_by_run(before, r, "sorvane", window_title)) view_file_with_editor(code + ".out");
}

void about() {
  gui::load_dialog(dlg_about);
  gui::put_text(dlg_about, fld_version, "Version: Feb - 2007");
  gui::put_colours(dlg_about, fld_version, 255 * 65536, -1);
  gui::show_dialog(dlg_about, gui::show_mode::modal);
  gui::unload_dialog(dlg_about);
}

}  // namespace

// Passes the block on to the reader in data_param; i follows the same rule there and is left on
// the last line read.
int read_twinlaw(const std::vector<std::string>& lines, std::size_t& i, data_param::front_state& job) {
  return data_param::read_twinlaw(lines, i, job);
}

// Fills the dialog from the job; read_dialog_info is the way back. It does not mark the dialog as
// unchanged, so callers do that afterwards where the new contents are to count as the starting
// point.
void write_dialog_info(const sorvanex_state& s) {
  const data_param::front_state& j = s.job;
  gui::put_text(dlg_main, fld_code, j.code.str());
  gui::put_text(dlg_main, fld_title, j.title.str());
  gui::put_text(dlg_main, fld_cell, j.cell_known ? field(ffmt_apart("(3F12.6,2X,3F12.4)", j.cell[0], j.cell[1], j.cell[2],
                                                                j.cell[3], j.cell[4], j.cell[5]))
                                                  : std::string());
  gui::put_text(dlg_main, fld_spg, j.spg.str());
  // No wavelength given: the field stays empty (an empty field is read as unknown).
  if (j.lambda_known) gui::put_real(dlg_main, fld_lambda, j.lambda, "(F12.5)");
  else gui::put_text(dlg_main, fld_lambda, "");
  gui::put_text(dlg_main, fld_file, j.reflection_file.str());
  // The job counts kinds from 0 and the list from 1, so kind 0 shows as the first choice. The twin
  // type further down counts from 1 in both and is not shifted.
  gui::put_choice(dlg_main, fld_kind, j.kind + 1);
  gui::put_text(dlg_main, fld_trans, j.trans_known ? matrix_text(j.trans, "(9F12.4)") : std::string());
  gui::put_check(dlg_main, chk_friedel, j.friedel);
  // A job without a scale shows 1, whereas a missing wavelength shows as an empty field.
  gui::put_real(dlg_main, fld_scale, j.scale_known ? j.scale : 1.0f, "(G12.4)");
  gui::put_check(dlg_main, chk_powder, j.powder);
  gui::put_text(dlg_main, fld_kvec,
                j.kvec_valid ? field(ffmt_apart("(3F10.4)", j.kvec[0], j.kvec[1], j.kvec[2])) : std::string());
  // The box is ticked only along with a valid propagation vector, the same condition
  // evento_fieldchanged enforces when the user ticks it.
  gui::put_check(dlg_main, chk_domain, j.domain && j.kvec_valid);
  const int n = j.num_domains;
  // Sized before any row is labelled or filled, and for a job without a twin too, so that rows 1
  // to 3 are there when the twin box is ticked later.
  gui::grid_rows(dlg_main, grid_domains, std::max(n, 3));
  if (!j.twin) {
    gui::put_check(dlg_main, chk_twin, false);
    twin_fields_state(false);
    return;
  }
  gui::put_check(dlg_main, chk_twin, true);
  twin_fields_state(true);
  gui::put_text(dlg_main, fld_twin_name, j.twin_name.str());
  gui::put_text(dlg_main, fld_machine, j.machine.str());
  gui::put_choice(dlg_main, fld_twin_type, j.twin_type);
  gui::put_text(dlg_main, fld_domain_spg, j.domain_spg_known ? j.domain_spg.str() : std::string());
  gui::put_integer(dlg_main, fld_domains, n);
  if (n == 0) {
    // twin_fields_state has just enabled the twin fields, so the grid is closed again here when
    // there are no domains. evento_fieldchanged reopens it once the count rises above zero.
    gui::put_state(dlg_main, grid_domains, gui::field_state::disabled);
  } else {
    domain_rows(n);
    for (int d = 1; d <= n; ++d)
      gui::put_cell_text(dlg_main, grid_domains, 1, d, matrix_text(j.domains[static_cast<std::size_t>(d - 1)], "(9F10.4)"));
  }
  gui::put_text(dlg_main, fld_ub, j.ub_known ? matrix_text(j.ub, "(9F10.4)") : std::string());
  gui::put_text(dlg_main, fld_ub_trf, j.ub_trf_known ? matrix_text(j.ub_trf, "(9F10.4)") : std::string());
}

// Takes the dialog into the job, field by field, and stops at the first value refused, after a box
// and with s.error at 1. Fields read before that one are already in the job, so callers must look
// at s.error before using it.
void read_dialog_info(sorvanex_state& s) {
  data_param::front_state& j = s.job;
  s.error = 0;
  auto refuse = [&](const std::string& text) {
    error_message(text);
    s.error = 1;
  };
  j.code = gui::get_text(dlg_main, fld_code);
  j.title = gui::get_text(dlg_main, fld_title);
  j.powder = gui::get_check(dlg_main, chk_powder);
  const auto cell = exactly(gui::get_text(dlg_main, fld_cell), 6);
  if (!cell) return refuse("Bad Cell Parameters were introduced!");
  for (std::size_t i = 0; i < 6; ++i) j.cell[i] = (*cell)[i];
  // A cell or group the reader would refuse is not saved.
  if (!data_param::cell_refusal(j.cell).empty()) return refuse("Bad Cell Parameters were introduced!");
  j.cell_known = true;
  j.spg = gui::get_text(dlg_main, fld_spg);
  if (const std::string why = data_param::group_refusal(j.spg.trimmed()); !why.empty())
    return refuse("The space group " + std::string(j.spg.trimmed()) + " cannot be built: " + why);
  // An empty wavelength is no error: it is stored as 0 with the flag off. The scale below is
  // treated the same way.
  const auto lambda = gui::get_real(dlg_main, fld_lambda);
  j.lambda_known = lambda.has_value();
  j.lambda = lambda ? static_cast<float>(*lambda) : 0.0f;
  j.reflection_file = trimmed(gui::get_text(dlg_main, fld_file));
  // With nothing selected the choice is taken as the first, so kind never falls below 0.
  j.kind = std::max(1, gui::get_choice(dlg_main, fld_kind)) - 1;
  const std::string trans = trimmed(gui::get_text(dlg_main, fld_trans));
  // The flag is lowered first and raised only once nine numbers are in place, so an empty field
  // means no matrix, and a refused one leaves the flag down. The vector, UB and its transformation
  // follow the same pattern.
  j.trans_known = false;
  if (!trans.empty()) {
    const auto m = exactly(trans, 9);
    if (!m) return refuse("Incorrect Transformation Matrix!!");
    j.trans = matrix_of(*m);
    j.trans_known = true;
  }
  j.friedel = gui::get_check(dlg_main, chk_friedel);
  const auto scale = gui::get_real(dlg_main, fld_scale);
  j.scale_known = scale.has_value();
  j.scale = scale ? static_cast<float>(*scale) : 0.0f;
  const std::string k = trimmed(gui::get_text(dlg_main, fld_kvec));
  j.kvec_valid = false;
  if (!k.empty()) {
    const auto v = exactly(k, 3);
    if (!v) return refuse("Incorrect Propagation Vector!");
    j.kvec = vec3f{{(*v)[0], (*v)[1], (*v)[2]}};
    j.kvec_valid = true;
    j.domain = gui::get_check(dlg_main, chk_domain);
  }
  j.twin = gui::get_check(dlg_main, chk_twin);
  // Without a twin the rest is not read: the twin fields are disabled, and whatever they hold is
  // not checked and cannot block a save.
  if (!j.twin) return;
  j.twin_name = trimmed(gui::get_text(dlg_main, fld_twin_name));
  j.machine = trimmed(gui::get_text(dlg_main, fld_machine));
  j.domain_spg = trimmed(gui::get_text(dlg_main, fld_domain_spg));
  j.domain_spg_known = !j.domain_spg.blank();
  j.twin_type = std::max(1, gui::get_choice(dlg_main, fld_twin_type));
  const int n = static_cast<int>(gui::get_integer(dlg_main, fld_domains).value_or(0));
  for (int d = 1; d <= n; ++d) {
    // A blank row is no matrix: it is refused like a wrong one, with its number.
    const auto m = exactly(gui::get_cell_text(dlg_main, grid_domains, 1, d), 9);
    if (!m) return refuse("Bad TWIN Matrix parameters! (Domain " + std::to_string(d) + ")");
    // Grid rows count from 1 and the array from 0: Domain 1 is stored in domains[0].
    j.domains[static_cast<std::size_t>(d - 1)] = matrix_of(*m);
  }
  // The count is set only after every row has passed.
  j.num_domains = n;
  const std::string ub = trimmed(gui::get_text(dlg_main, fld_ub));
  j.ub_known = false;
  if (!ub.empty()) {
    const auto m = exactly(ub, 9);
    if (!m) return refuse("Bad UB Matrix parameters!");
    j.ub = matrix_of(*m);
    j.ub_known = true;
  }
  const std::string trf = trimmed(gui::get_text(dlg_main, fld_ub_trf));
  j.ub_trf_known = false;
  if (!trf.empty()) {
    const auto m = exactly(trf, 9);
    if (!m) return refuse("Bad UB-Tranf Vector parameters!");
    j.ub_trf = matrix_of(*m);
    j.ub_trf_known = true;
  }
}

void view_file_with_editor(const std::string& name_in) {
  // The name is cut to its first 80 characters, for the viewer and for the message alike.
  const std::string name = name_in.substr(0, std::min<std::size_t>(80, name_in.size()));
  // The viewer's own loop: the main window does not react meanwhile.
  if (!kit::front_end::view_file("Sorvane Text Editor", name)) info_message("The file " + name + " does not exist!");
}

// Carries out one menu command. The exit is signalled to main_procedure through s.error = -1; any
// other value left there is cleared by the loop after the command.
void evento_menu(sorvanex_state& s, int command) {
  switch (command) {
    case cmd_new:
      if (!may_drop_edits(s)) return;
      init_variables(s);
      switch_items(false, false, false);
      show_new(s);
      return;
    case cmd_open: {
      if (!may_drop_edits(s)) return;
      gui::file_request r;
      r.must_exist = true;
      r.filters = gui::parse_filters("Sorvane Input Files (*.red) |*.red|");
      r.title = "Open Sorvane Files";
      r.make_current = true;
      const auto chosen = gui::choose_file(r);
      if (!chosen) return;
      // The copy is needed although a failed read leaves its state untouched: init_variables has
      // by then already reset the job.
      const sorvanex_state before = s;
      const bool could_save = gui::command(cmd_save).enabled, could_print = gui::command(cmd_print).enabled,
                 could_run = gui::command(cmd_run).enabled;
      init_variables(s);
      const std::size_t sep = chosen->find_last_of(std::string("/\\") + s.separator);
      s.work_dir = sep == std::string::npos ? kit::os::cwd() : chosen->substr(0, sep + 1);
      s.file_name = sep == std::string::npos ? *chosen : chosen->substr(sep + 1);
      // The folder must be current before the read, since the reader is given the bare file name.
      kit::os::change_dir(s.work_dir);
      s.job.code = code_of(s.file_name);
      show_status(s);
      if (data_param::read_sorvane_file(s.file_name, s.job) == 0) {
        warn_of_the_read(s);
        write_dialog_info(s);
        // The dialog is marked after it is filled, so a freshly opened file does not count as
        // edited.
        s.marks.mark(dlg_main);
        switch_items(true, true, true);
      } else {
        // Nothing loaded in its place: the job, its folder and name as they
        // were, and what could be done with it.
        s.job = before.job;
        s.file_name = before.file_name;
        s.work_dir = before.work_dir;
        // The current folder has moved to that of the refused file, so it is put back along with
        // the names; an empty work_dir means there is no folder to return to. The dialog was not
        // rewritten and still shows the earlier job.
        if (!s.work_dir.empty()) kit::os::change_dir(s.work_dir);
        show_status(s);
        switch_items(could_save, could_print, could_run);
      }
      return;
    }
    case cmd_save: save(s); return;
    case cmd_print:
      // What is printed is the control file on disk, without edits not yet saved; the output takes
      // the same code with .ps.
      if (!s.file_name.empty()) {
        const std::string ps = code_of(s.file_name) + ".ps";
        if (!kit::hardcopy::print_text_file(s.file_name, ps)) error_message(kit::hardcopy::message());
      }
      return;
    case cmd_exit:
      // If the user cancels, or the save fails, s.error is not set to -1 and the program goes on.
      if (may_drop_edits(s)) s.error = -1;
      return;
    case cmd_run: run(s); return;
    case cmd_view_out: view_file_with_editor(s.job.code.str() + ".out"); return;
    case cmd_view_red: view_file_with_editor(s.job.code.str() + ".red"); return;
    case cmd_view_rej: view_file_with_editor(s.job.code.str() + ".rej"); return;
    case cmd_view_int: view_file_with_editor(s.job.code.str() + ".int"); return;
    case cmd_manual: return;
    case cmd_about: about(); return;
    default: return;
  }
}

// Called when a field was changed; left and entered are the fields named by the message. Most
// values wait for read_dialog_info, but the propagation vector and the number of domains go into
// the job at once, because other fields depend on them.
void evento_fieldchanged(sorvanex_state& s, int left, int entered) {
  data_param::front_state& j = s.job;
  if (left == fld_kvec) {
    const auto v = exactly(gui::get_text(dlg_main, fld_kvec), 3);
    // A vector that does not read only lowers the flag; the old numbers stay in the job but no
    // longer count.
    j.kvec_valid = v.has_value();
    if (v) j.kvec = vec3f{{(*v)[0], (*v)[1], (*v)[2]}};
  }
  // The dialog may now differ from the control file, which is what a run would read, so Save is
  // offered and Run withheld.
  gui::command_enable(cmd_save, true);
  gui::command_enable(cmd_run, false);
  // The spin's count is followed whether it was stepped or typed.
  if (left == fld_domains) {
    // An empty or unreadable count leaves the number of domains as it was.
    const int m = static_cast<int>(gui::get_integer(dlg_main, fld_domains).value_or(j.num_domains));
    int n = j.num_domains;
    if (m != n && m > 0) gui::put_state(dlg_main, grid_domains, gui::field_state::enabled);
    // A typed jump is taken as single steps, because domain_step handles only neighbours. From 2
    // to 5 it opens row 3, then adds rows 4 and 5; from 5 to 2 it deletes rows 5 and 4, then
    // empties row 3.
    while (n != m) {
      const int next = n < m ? n + 1 : n - 1;
      domain_step(n, next);
      n = next;
    }
    j.num_domains = m;
    return;
  }
  if (left != entered) return;
  if (left == chk_domain) {
    // The tick is taken back at once when there is no valid propagation vector for it to refer to.
    if (!j.kvec_valid) gui::put_check(dlg_main, chk_domain, false);
  } else if (left == chk_twin) {
    const bool on = gui::get_check(dlg_main, chk_twin);
    twin_fields_state(on);
    // Enabling the grid does not label its rows; this opens as many as the job has domains and
    // closes the rest of the first three.
    if (on) domain_rows(j.num_domains);
  }
}

void evento_pushbutton(sorvanex_state& s, int button) {
  (void)s;
  if (button != btn_browse) return;
  gui::file_request r;
  r.must_exist = true;
  r.filters = gui::parse_filters("Reflection Files (*.hkl) |*.hkl|*.int|");
  r.title = "Select Reflections Files";
  r.make_current = false;  // the control file's folder stays current
  const auto chosen = gui::choose_file(r);
  if (!chosen) return;
  // Only the field is filled; the job receives the name when the dialog is next read for a save.
  gui::put_text(dlg_main, fld_file, *chosen);
  gui::command_enable(cmd_save, true);
  gui::command_enable(cmd_run, false);
}

// Shows the first job and then serves messages until the user leaves. False means only that the
// control file named at the start did not read; an ordinary exit or close gives true.
bool main_procedure(sorvanex_state& s) {
  gui::enable_messages(gui::msg_kind::field_changed, true);
  switch_items(false, false, false);
  if (!s.file_name.empty()) {
    s.job.code = code_of(s.file_name);
    // The earlier results a run that did not end left in copies are offered
    // back before its listing can be taken for this job's.
    fe::offer_left_copies(run_request_of(s.job.code.str()));
    if (data_param::read_sorvane_file(s.file_name, s.job) != 0) return false;  // after its box
    warn_of_the_read(s);
    write_dialog_info(s);
    switch_items(true, true, true);
  }
  write_dialog_info(s);
  s.marks.mark(dlg_main);
  for (;;) {
    const gui::msg m = gui::wait_message();
    s.message = m;
    if (m.source == 0 && m.kind == gui::msg_kind::close_request) {
      // Closing the window asks the same question as Exit, and a refusal simply goes back to
      // waiting.
      if (may_drop_edits(s)) return true;
      continue;
    }
    if (m.source == 0 && m.kind == gui::msg_kind::command) {
      evento_menu(s, m.v1);
      if (s.error == -1) return true;
      // A refused save leaves 1 here; it is cleared so that the next command starts without it.
      s.error = 0;
    } else if (m.source == dlg_main && m.kind == gui::msg_kind::button) {
      evento_pushbutton(s, m.v1);
    } else if (m.source == dlg_main && m.kind == gui::msg_kind::field_changed) {
      evento_fieldchanged(s, m.v1, m.v2);
    }
  }
}

// Runs the program from start to end and gives its exit code: 1 when the main window cannot be
// made or the control file named at the start does not read, 0 otherwise.
int sorvanex_program(const std::vector<std::string>& args) {
  sorvanex_state& s = state;
  // The state is shared and outlives the call, so it is reset before settings and arguments are
  // put into it.
  s = sorvanex_state{};
  load_settings(s);
  line_arguments(s, args);
  if (!main_window(s)) return 1;
  init_variables(s);
  const bool read = main_procedure(s);
  // Field messages are switched off before the window is closed, as no loop is left to handle
  // them.
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::close_window(0);
  gui::stop();
  return read ? 0 : 1;
}

}  // namespace data_proc
