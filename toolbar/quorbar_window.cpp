// quorbar_parameters: the main window, its dispatcher, the help documents and
// the two dialogs of the tool bar.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "kit/gui/gui.h"
#include "text/io_messages.h"
#include "toolbar/quorbar_parameters.h"

const kit::res::embedded& quorbar_resources();

namespace quorbar_parameters {

namespace gui = kit::gui;
namespace os = kit::os;

namespace {

std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}
std::string after_last_separator(const std::string& path, char sep) {
  const auto k = path.find_last_of(std::string("/\\") + sep);
  return k == std::string::npos ? path : path.substr(k + 1);
}

const file_kind* find_kind(int id) {
  for (const auto& k : file_kinds)
    if (k.id == id) return &k;
  return nullptr;
}
const help_document* find_document(int id) {
  for (const auto& d : help_documents)
    if (d.id == id) return &d;
  return nullptr;
}

// The rows of the settings dialog: the edit control, the browse button (0
// none), the chooser's title, and the field it shows.
struct settings_row {
  int control, browse;
  const char* title;
  std::string quorbar_parameters::*field;
  bool name_only;  // only the part after the last separator is kept
};
const settings_row settings_rows[] = {
    {1011, 1038, "Select Quorvel program", &quorbar_parameters::refinement_program, true},
    {1012, 1039, "Select Vexmira program", &quorbar_parameters::plotter_program, true},
    {1014, 1040, "Select editor program", &quorbar_parameters::editor_program, false},
    {1015, 1041, "Select browser program", &quorbar_parameters::browser_program, false},
    {1001, 1042, "Select PDF viewer program", &quorbar_parameters::pdf_viewer, false},
    {1003, 1043, "Select PostScript viewer program", &quorbar_parameters::ps_viewer, false},
};
struct tool_row {
  int command, label, browse;
  const char* title;
};
const tool_row tool_rows[] = {{1005, 1019, 1034, "Select external program #1"},
                              {1020, 1023, 1035, "Select external program #2"},
                              {1024, 1027, 1036, "Select external program #3"},
                              {1028, 1031, 1037, "Select external program #4"}};

std::optional<std::string> choose_program(const std::string& title, const std::string& initial) {
  gui::file_request r;
  r.filters = gui::parse_filters("Programs files|*.exe;*|");
  r.title = title;
  r.initial = initial;
  r.make_current = true;
  r.must_exist = true;
  return gui::choose_file(r);
}

// The controls into the fields (OK and Save settings).
void take_settings(quorbar_parameters& p) {
  const int D = dlg_settings;
  for (const auto& r : settings_rows) {
    if (r.control == 1001 && p.windows()) {
      p.pdf_viewer.clear();
      continue;
    }
    p.*(r.field) = trim(gui::get_text(D, r.control));
  }
  if (!p.windows() && !p.pdf_viewer.empty()) gui::help_viewer("pdf", p.pdf_viewer);
  // A caption longer than the field's 20 characters (written by hand in the
  // settings file) stays whole while its row's field shows it unedited.
  const std::array<user_tool, 4> before = p.user_tools;
  const int n_before = p.n_tools;
  p.n_tools = 0;
  p.user_tools = {};
  for (std::size_t k = 0; k < std::size(tool_rows); ++k) {
    const auto& t = tool_rows[k];
    const std::string command = trim(gui::get_text(D, t.command));
    if (command.empty()) continue;
    std::string label = trim(gui::get_text(D, t.label)).substr(0, 20);
    if (static_cast<int>(k) < n_before && before[k].tool_label.size() > 20 &&
        label == trim(trim(before[k].tool_label).substr(0, 20)))
      label = before[k].tool_label;
    p.user_tools[static_cast<std::size_t>(p.n_tools++)] = {label, command};
  }
  refresh_tools(p);
  p.console_prefix = trim(gui::get_text(D, 1045));
  p.behaviour = gui::get_check(D, 1032) ? "onTop" : "Expose";
}

}  // namespace

std::string date_text(const os::date_time& d) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", d.day, months[std::clamp(d.month, 1, 12) - 1], d.year);
  return buf;
}

bool main_window(quorbar_parameters& p, const os::date_time& today) {
  if (!gui::start(quorbar_resources())) return false;
  gui::window_spec spec;
  spec.title = window_title;
  spec.x = 10;
  spec.y = 10;
  spec.width = 950;
  spec.height = 1;
  spec.menu = 30001;
  spec.toolbars = {30101};
  spec.status_bar = true;
  spec.on_top = p.behaviour == "onTop";
  gui::open_root(spec);
  gui::status_parts(0, {1200, 4350, 650, 1400, 410, 560, 425, -1});
  gui::status_text(0, 1, "Working Directory:");
  gui::status_text(0, 2, p.working_directory);
  gui::status_text(0, 3, "Code File:");
  gui::status_text(0, 4, p.current_code);
  gui::status_text(0, 5, "Type:");
  gui::status_text(0, 6, p.current_ext);
  gui::status_text(0, 7, "Date:");
  gui::status_text(0, 8, date_text(today).substr(0, 20));
  gui::command_enable(40113, false);  // Tembrio: nothing to start
  return true;
}

void refresh_tools(const quorbar_parameters& p) {
  for (int k = 0; k < 4; ++k) {
    const bool on = k < p.n_tools;
    gui::command_enable(tool_items[k], on);
    gui::command_label(tool_items[k], on ? trim(p.user_tools[k].tool_label) : "---- Not Defined ----");
  }
  gui::command_enable(40044, p.n_tools > 0);
}

void about() {
  gui::load_dialog(dlg_about);
  gui::put_text(dlg_about, 1021, "Toolbar Quorvel Suite Program (1.00)");
  gui::put_text(dlg_about, 1022, "Starts the programs of the Quorvel suite with the working file");
  gui::put_text(dlg_about, 1023, "Feb-2007");
  gui::show_dialog(dlg_about, gui::show_mode::modal);
  gui::unload_dialog(dlg_about);
}

void evento_menu(quorbar_parameters& p, int id) {
  if (program_command_run(p, id)) return;
  if (const file_kind* k = find_kind(id)) {
    selecting_file(p, kind_filter(*k));
    return;
  }
  if (const help_document* d = find_document(id)) {
    const std::string path = document_path(p, *d);
    if (d->with_editor) prog_editor(p, path);
    else gui::show_help(path);
    return;
  }
  switch (id) {
    case 40043: select_directory(p); return;
    case 40055:
      remove_file(p);
      detect_zqpfiles(p);
      return;
    case 40005: load_files(p); return;
    case 40009: p.exit_requested = true; return;
    case 40010: toolbar_settings(p); return;
    case 40070: toolbar_script(p); return;
    case 40011: info_message("Sorry, It is under construction!"); return;
    case 40014: about(); return;
    case 40016: prog_web(p, news_address); return;
    case 40013: prog_web(p, downloads_address); return;
    default: return;
  }
}

void main_procedure(quorbar_parameters& p) {
  p.exit_requested = false;
  detect_zqpfiles(p);
  refresh_tools(p);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::command) {
      evento_menu(p, m.v1);
      if (p.exit_requested) return;
    } else if (m.kind == gui::msg_kind::close_request && p.editor_window > 0 && m.source == p.editor_window) {
      gui::close_window(p.editor_window);
      p.editor_window = -1;
    } else if (m.kind == gui::msg_kind::close_request && m.source == 0) {
      gui::box_request q;
      q.buttons = gui::box_buttons::yes_no;
      q.icon = gui::box_icon::question;
      q.title = "Exit";
      q.text = "Do you really want to quit the Quorvel Suite toolbar ?";
      if (gui::message_box(q) == 1) return;
    }
  }
}

void toolbar_settings(quorbar_parameters& p) {
  const int D = dlg_settings;
  gui::load_dialog(D);
  for (const auto& r : settings_rows) gui::put_text(D, r.control, trim(p.*(r.field)));
  if (p.windows()) {
    gui::put_text(D, 1001, "");
    gui::put_state(D, 1001, gui::field_state::disabled);
    gui::put_state(D, 1042, gui::field_state::disabled);
  }
  for (int k = 0; k < 4; ++k) {
    gui::put_text(D, tool_rows[k].command, k < p.n_tools ? trim(p.user_tools[k].tool_command) : "");
    gui::put_text(D, tool_rows[k].label, k < p.n_tools ? trim(p.user_tools[k].tool_label) : "");
  }
  gui::put_check(D, 1032, p.behaviour == "onTop");
  gui::put_text(D, 1045, trim(p.console_prefix));
  gui::show_dialog(D, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != D || m.kind != gui::msg_kind::button) continue;  // the main window waits
    const int b = m.v1;
    if (b == 1) {
      take_settings(p);
      break;
    }
    if (b == 2) break;
    if (b == 1033) {
      take_settings(p);
      save_settings(p, "dialog_box");
      continue;
    }
    for (const auto& r : settings_rows)
      if (r.browse == b) {
        const auto chosen = choose_program(r.title, trim(gui::get_text(D, r.control)));
        if (chosen) {
          // Settings that are started are split like command lines: a name with
          // blanks is put in double quotes.
          std::string name = r.name_only ? after_last_separator(*chosen, p.dir_separator) : *chosen;
          if (r.control != 1001 && r.control != 1003) name = os::join_command_line({name});
          gui::put_text(D, r.control, name);
          detect_zqpfiles(p);  // the chooser made the program's folder current
        }
      }
    for (const auto& t : tool_rows)
      if (t.browse == b) {
        const auto chosen = choose_program(t.title, trim(gui::get_text(D, t.command)));
        if (chosen) {
          gui::put_text(D, t.command, os::join_command_line({*chosen}));
          detect_zqpfiles(p);
        }
      }
  }
  gui::unload_dialog(D);
}

void toolbar_script(quorbar_parameters& p) {
  const int D = dlg_script;
  gui::load_dialog(D);
  gui::show_dialog(D, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != D || m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 1047) {
      gui::file_request r;
      r.filters = gui::parse_filters("Programs/Scripts files|*.exe;*;*.bat|");
      r.title = "Select Script/Program";
      r.make_current = true;
      r.must_exist = true;
      if (const auto chosen = gui::choose_file(r)) {
        gui::put_text(D, 1046, os::join_command_line({*chosen}));
        detect_zqpfiles(p);  // the chooser made the script's folder current
      }
      continue;
    }
    if (m.v1 == 1) {
      const std::string text = trim(gui::get_text(D, 1046));
      gui::unload_dialog(D);
      if (!text.empty()) run_program(p, text, {}, true);
      return;
    }
    if (m.v1 == 2) break;
  }
  gui::unload_dialog(D);
}

int quorbar_program(const std::vector<std::string>& args, const system_info& sys) {
  quorbar_parameters& p = state();
  load_settings(p, sys);
  line_arguments(p, args);
  if (!main_window(p, os::now())) return 1;
  if (!p.settings_unread.empty())
    error_message("The settings file " + p.settings_path + " cannot be read: " + p.settings_unread +
                  ".\nThe settings are the defaults; the file is not replaced without a question.");
  if (!p.windows() && !p.pdf_viewer.empty()) gui::help_viewer("pdf", p.pdf_viewer);
  main_procedure(p);
  save_settings(p, "");
  gui::close_window(0);
  gui::stop();
  return 0;
}

}  // namespace quorbar_parameters
