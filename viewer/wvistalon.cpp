/*
 * Puts up the viewer's window and runs it: vistalon_program starts the gui, loads the dialogs,
 * reads the named scene, then takes one message at a time through dispatch and redraws. dispatch
 * passes menu and tool bar numbers to command, buttons to button, drawing-field mouse messages to
 * mouse, and edited fields to get_fields. Data goes two ways: the set_ functions copy the glimor_
 * modules' state into dialog controls, and the get_, insert_ and delete_ functions carry the
 * controls back into those modules. Both ways share the scene name, the view quaternion and the
 * changed flag. Dialogs must be loaded before a set_ function fills them, and a list's choice must
 * be set before the fields that depend on it.
 */
#include "viewer/wvistalon.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "kit/gl/gl.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/string_utilities.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_io.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_poly_tree.h"
#include "viewer/glimor_trackball.h"

const kit::res::embedded& vistalon_resources();

namespace wvistalon {
namespace gui = kit::gui;
namespace fs = std::filesystem;
// Declared ahead because command and button, further down, call these, while their bodies come
// after the control tables and helpers they use.
void insert_atom();
void delete_atom();
void set_atom_field();
void set_bond_field();
void insert_bond();
void delete_bond();
void insert_k_vector();
void delete_k_vector();

namespace {

// The three mouse-mode radio buttons of the panel follow the drawing field's number, so a chosen
// button minus 1001 is the mouse_mode: 1002 gives 1, 1003 gives 2, 1004 gives 3.
constexpr int panel = 101, field = 1001;
// Empty until vistalon_program takes it from the drawing field and again after the release at the
// end; frame draws nothing while it is empty.
kit::gl::surface surface;
// The pointer's place at the last message of a drag; each move works on the step from here, not on
// the distance from the press.
int last_x = 0, last_y = 0;
vec3f drag_point{};
bool running = true;

// Continuous read: the file's size and time last seen, when they last
// changed, and whether the scene already holds that version.
struct file_seen {
  std::uintmax_t size = 0;
  fs::file_time_type time{};
  bool exists = false;
  // Compares the three members together, so a file that has vanished, for which look returns an
  // empty value, also counts as a change.
  bool operator==(const file_seen&) const = default;
};
// seen is what the last poll found, read_version what was last read; while a file is still being
// written seen runs ahead of read_version.
file_seen seen, read_version;
std::chrono::steady_clock::time_point seen_since;

// The error_code forms keep a missing file from throwing: no size gives the empty value, and a
// size without a time leaves exists false, which continuous_read will not read.
file_seen look(const std::string& name) {
  file_seen s;
  std::error_code ec;
  s.size = fs::file_size(name, ec);
  if (ec) return {};
  s.time = fs::last_write_time(name, ec);
  s.exists = !ec;
  return s;
}

// Mouse positions are worked out against this stored size, so it has to be renewed whenever the
// field is shown or resized.
void target_size() {
  const kit::draw::size z = kit::gl::size_px(surface);
  glimor_display::current_screen_width = z.width;
  glimor_display::current_screen_height = z.height;
}

// GL calls act on the current context, so the surface is made current before each drawing. frames
// counts pictures really drawn, as the early return skips it.
void frame() {
  if (!surface) return;
  kit::gl::make_current(surface);
  glimor_display::display();
  ++frames;
}

void box(const std::string& text, const std::string& title) {
  gui::box_request b;
  b.text = text;
  b.title = title;
  b.icon = gui::box_icon::exclamation;
  gui::message_box(b);
}

// The writer's refusals are shown: a Save that did not happen must not look done.
void write_scene(const std::string& name) {
  // Cleared first, because the test below reads it after the write and an error left by an earlier
  // call would count as this one's. When the write is refused, changed keeps its value.
  glimor_io::io_error = 0;
  glimor_io::write_zvt_file(name, view_quaternion);
  if (glimor_io::io_error != 0)
    box(std::string(glimor_io::io_message.trimmed()), "Error Message");
  else
    changed = false;
}

// Parsed on the first call and kept, so the reference stays good for the rest of the run.
const std::vector<gui::file_filter>& zvt_filter() {
  static const auto f = gui::parse_filters("Vistalon Input File|*.zvt|");
  return f;
}

// A file of another kind named on the command line ("nacl.cif"): the name
// with ".zvt" added is no file, the name given is one. The box says what the
// program reads, naming the file given; "" otherwise.
std::string other_kind_of_file(const std::string& name) {
  const std::string_view ext = ".zvt";
  // For "nacl.cif.zvt", as scene_name_from builds it from "nacl.cif", the last four characters are
  // cut off and "nacl.cif" is looked for. A bare ".zvt" leaves no name to look for, hence the
  // length test.
  if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return {};
  const std::string given = name.substr(0, name.size() - ext.size());
  std::error_code ec;
  // An existing ".zvt" file goes first, and when neither file exists the empty answer lets
  // read_scene report the failure in its own box.
  if (fs::exists(name, ec) || !fs::is_regular_file(given, ec)) return {};
  return "The file " + given + " is no scene file: Vistalon reads scene files (.zvt)";
}

// Reads the scene file named; a file that does not read is said to be so and
// the scene shown stays, with its own name. False then.
bool read_scene(bool with_view, const std::string& name) {
  // The reader fills this copy, which becomes the view only once the read has succeeded. With
  // with_view false it gets no pointer, so q stays the present view and a reload keeps the user's
  // rotation.
  glimor_io::quaternion q = view_quaternion;
  const std::string wrong = glimor_io::read_zvt_file(name, with_view ? &q : nullptr);
  if (!wrong.empty()) {
    box(std::string(trim_both(wrong)), "Error Message");
    return false;
  }
  // Read, with what the reader passed over or found cut short said.
  std::string warned;
  for (const std::string& w : glimor_io::read_warnings) warned += (warned.empty() ? "" : "\n") + w;
  if (!warned.empty()) box(warned, "Warning Message");
  // From here on the read has succeeded; setting the name earlier would give a refused file's name
  // to the scene still shown.
  scene_file_name = name;
  view_quaternion = q;
  // Marks this version of the file as already held, so continuous_read waits for a later change
  // before reading again.
  read_version = look(scene_file_name);
  // The matrix must exist before it is written through, and it must be rebuilt whenever the
  // quaternion changes, since the two hold the same rotation.
  glimor_trackball::current_rot_matrix.emplace();
  glimor_quaternion::quat2mat(view_quaternion, *glimor_trackball::current_rot_matrix);
  changed = false;
  return true;
}

// Cancelling the file box changes nothing. Otherwise the chosen name becomes the scene's name, and
// refilling the fields shows it in the panel and the status bar.
void save_as() {
  gui::file_request r;
  r.save = true;
  r.filters = zvt_filter();
  r.title = "Save Vistalon files";
  if (auto f = gui::choose_file(r)) {
    scene_file_name = *f;
    write_scene(scene_file_name);
    set_all_fields();
  }
}

// Only the answer 1 means yes; another answer goes on without writing.
bool ask_save() {
  gui::box_request b;
  b.buttons = gui::box_buttons::yes_no;
  b.icon = gui::box_icon::question;
  b.text = "Do you want to save the changes ?";
  b.title = "Save";
  return gui::message_box(b) == 1;
}

// Does nothing without a scene name. The question is put whether or not changed is set, unlike in
// exit_program.
void close_scene() {
  if (scene_file_name.empty()) return;
  if (ask_save()) write_scene(scene_file_name);
  // Everything goes, and the name with it: a later Save asks for a file
  // instead of writing an empty scene over this one.
  glimor_metrix::init_box();
  glimor_metrix::init_spacegroup();
  glimor_atom_tree::empty_atom_list();
  glimor_bond_tree::empty_bond_list();
  glimor_matom_tree::empty_matom_list();
  glimor_poly_tree::empty_poly_list();
  glimor_matom_tree::erase_magnetic_phase();
  glimor_io::passed_over_lines.clear();
  scene_file_name.clear();
  changed = false;
  // Run last, so the dialogs show the emptied lists and the missing name.
  set_all_fields();
}

// child_window holds a single number, so callers run close_child first; otherwise the earlier
// window's number would be overwritten and it could no longer be closed from here. A negative
// number means no window opened, and no editor is put in it.
void open_text_window(const std::string& title, const std::string& file) {
  gui::window_spec w;
  w.title = title;
  w.width = 640;
  w.height = 480;
  child_window = gui::open_child(w);
  if (child_window < 0) return;
  gui::text_view v;
  v.read_only = false;
  v.file = file;
  gui::open_editor(child_window, v);
}

// Does nothing when no window is open, so callers need not test first. Clearing files_in_edit
// undoes the entry edit_scene made.
void close_child() {
  if (child_window < 0) return;
  gui::close_window(child_window);
  child_window = -1;
  glimor_io::files_in_edit.clear();
}

void list_moments() {
  // A temporary of our own, never a file of the user's.
  const fs::path p = fs::temp_directory_path() / ("vistalon_moments_" + std::to_string(::getpid()) + ".txt");
  {
    // The inner block ends the stream's life, so the list is flushed and the file closed before
    // the editor opens it. The process number in the name keeps two running viewers from writing
    // to the same file.
    std::ofstream out(p);
    glimor_matom_tree::write_magnetic_moment_list(out);
  }
  close_child();
  open_text_window("Vistalon Magnetic list", p.string());
}

void edit_scene() {
  if (scene_file_name.empty()) return;
  close_child();
  open_text_window("Edition of file: " + scene_file_name, scene_file_name);
  // Entered only when the window really opened, and after close_child, which empties the set and
  // would otherwise remove the new entry.
  if (child_window >= 0) glimor_io::files_in_edit.insert(scene_file_name);
}

void export_bitmap() {
  gui::file_request r;
  r.save = true;
  r.filters = gui::parse_filters("Bitmap file|*.bmp|");
  r.title = "Save as Bitmap";
  r.make_current = false;
  if (auto f = gui::choose_file(r))
    if (!kit::gl::save_bmp(surface, *f)) box("Cannot write the bitmap " + *f, "Error Message");
}

// Packs red in the lowest byte, then green, then blue, each rounded by adding 0.5 before the cut.
// For {1, 0.5, 0}: red 255, green 127.5 + 0.5 = 128, so 255 + 256 * 128 = 33023. A cancelled
// choice returns nullopt, and callers then keep the old colour.
std::optional<std::array<float, 4>> colour_chosen(const std::array<float, 4>& now) {
  const int rgb = static_cast<int>(now[0] * 255 + 0.5f) + 256 * static_cast<int>(now[1] * 255 + 0.5f) +
                  65536 * static_cast<int>(now[2] * 255 + 0.5f);
  auto c = gui::choose_colour(rgb);
  if (!c) return std::nullopt;
  // The reverse of the packing: 33023 & 255 = 255 gives red 1.0, and (33023 >> 8) & 255 = 128
  // gives green 128 / 255, about 0.502. The fourth component comes back as 1 whatever it was
  // before.
  return std::array<float, 4>{(*c & 255) / 255.0f, ((*c >> 8) & 255) / 255.0f, ((*c >> 16) & 255) / 255.0f, 1.0f};
}

void show(int dialog) {
  gui::show_dialog(dialog, gui::show_mode::modeless);
}

// Asks only when there are changes and a name to write them to. Clearing running does not stop the
// program at once: the loop in vistalon_program ends after the present message.
void exit_program() {
  if (changed && !scene_file_name.empty() && ask_save()) write_scene(scene_file_name);
  running = false;
}

// Some actions answer to two numbers: 40003 and 40115 open, 40004 and 40117 save, 40005 and 40118
// save under a new name. Display switches break out of the switch to reach the test on changed
// below it; unknown numbers return before it.
void command(int c) {
  using namespace glimor_metrix;
  switch (c) {
    case 40003: case 40115: {
      gui::file_request r;
      r.must_exist = true;
      r.filters = zvt_filter();
      r.title = "Open Vistalon files";
      if (auto f = gui::choose_file(r)) {
        read_scene(true, *f);
        set_all_fields();
      }
      break;
    }
    case 40006: close_scene(); break;
    case 40004: case 40117:
      // Without a name there is nowhere to write, so Save turns into Save As.
      if (!scene_file_name.empty()) write_scene(scene_file_name);
      else save_as();
      break;
    case 40005: case 40118: save_as(); break;
    case 40028: export_bitmap(); break;
    case 40007: exit_program(); break;
    case 40122:
      if (!scene_file_name.empty()) {
        // Reads the same file again without its view, so the picture keeps the rotation the user
        // has given it.
        read_scene(false, scene_file_name);
        set_all_fields();
      }
      break;
    case 40121: edit_scene(); break;
    case 40017: list_moments(); break;
    case 40108:
      if (auto col = colour_chosen(glimor_display::background_color)) glimor_display::background_color = *col;
      break;
    // Two flags give three states: this one hides the cell, 40104 shows it with several_cells off,
    // and 40102 shows it with several_cells on.
    case 40103: if (current_cell) current_cell->hidden = 1; break;
    case 40104: if (current_cell) current_cell->hidden = 0, current_cell->several_cells = 0; break;
    case 40102: if (current_cell) current_cell->hidden = 0, current_cell->several_cells = 1; break;
    case 40101:
      if (current_cell)
        if (auto col = colour_chosen(current_cell->color)) {
          current_cell->color = *col;
          cell_changed = 1;
        }
      break;
    case 40107: if (current_axes) current_axes->hidden = 1; break;
    case 40105: if (current_axes) current_axes->hidden = 0; break;
    // Box 1101 is ticked when the selected atom's plotting_status is 0, so the atom page is
    // refilled after each of these switches to stay in step. The bond switches do the same for box
    // 1154.
    case 40106: glimor_atom_tree::change_atoms_plotting_status(1), set_atom_field(); break;
    case 40110: glimor_atom_tree::change_atoms_plotting_status(0), set_atom_field(); break;
    case 40116: glimor_atom_tree::change_hatoms_plotting_status(0), set_atom_field(); break;
    case 40111: glimor_atom_tree::change_hatoms_plotting_status(1), set_atom_field(); break;
    case 40109: glimor_bond_tree::change_bonds_plotting_status(1), set_bond_field(); break;
    case 40112: glimor_bond_tree::change_bonds_plotting_status(0), set_bond_field(); break;
    case 40114: glimor_matom_tree::change_matoms_plotting_status(1); break;
    case 40113: glimor_matom_tree::change_matoms_plotting_status(0); break;
    case 40013: show(102); break;
    case 40021: show(105); break;
    case 40015: show(107); break;
    case 40016: show(112); break;
    case 40012: show(110); break;
    case 40019: show(111); break;
    case 40029: show(117); break;
    case 40026: show(118); break;
    case 40025: show(103); break;
    case 40023: show(106); break;
    case 40014: show(120); break;
    case 40009: gui::show_dialog(108, gui::show_mode::modal); break;
    default: return;  // New, Magnetic atoms: nothing
  }
  // The tool bar's colour and display switches change what Save writes; the
  // file commands keep `changed` themselves (a refused Save leaves it set).
  if (c >= 40101 && c <= 40114) changed = true;
}

void mouse(const gui::msg& m) {
  namespace od = glimor_objects_definition;
  // Must come before w and h are read, or the press would be worked out against an old size.
  if (m.kind == gui::msg_kind::mouse_down) target_size();  // the field as now shown
  const int w = glimor_display::current_screen_width, h = glimor_display::current_screen_height;
  if (m.kind == gui::msg_kind::mouse_down) {
    // Each move of a drag draws a whole frame, so the low-resolution objects are used until the
    // button goes up, when the high-resolution ones return.
    od::switch_lowres_objects();
    glimor_trackball::viewport2hemi(m.px, m.py, w, h, drag_point);
    last_x = m.px, last_y = m.py;
    dragging = true;
  } else if (m.kind == gui::msg_kind::mouse_up) {
    // A release whose press did not start a drag here is ignored; the objects were never switched
    // in that case.
    if (!dragging) return;
    dragging = false;
    od::switch_highres_objects();
  } else if (dragging) {
    if (mouse_mode == 1) {
      // The step renormalised, so a long drag keeps a unit quaternion.
      glimor_trackball::drag_view(view_quaternion, last_x, last_y, m.px, m.py, w, h);
      glimor_trackball::current_rot_matrix.emplace();
      glimor_quaternion::quat2mat(view_quaternion, *glimor_trackball::current_rot_matrix);
      changed = true;
    } else if (mouse_mode == 2) {
      // The factor depends on the direction, not the distance: each move message multiplies by
      // 1.05 when py has grown and by 0.95 otherwise. One step each way therefore leaves 1.05 *
      // 0.95 = 0.9975 of the zoom, not exactly 1.
      glimor_display::current_zoomfactor *= m.py > last_y ? 1.05f : 0.95f;
    } else {
      glimor_display::calculate_offset(last_x, last_y, m.px, m.py);
    }
    // The next move starts from here; without this each step would be counted again from the
    // press.
    last_x = m.px, last_y = m.py;
  }
}

// Buttons 1 and 2 mean the same in every dialog, apply and hide, so they are tested before the
// source is looked at. The remaining numbers count only together with their dialog.
void button(const gui::msg& m) {
  if (m.v1 == 1) get_values(m.source);
  else if (m.v1 == 2) gui::hide_dialog(m.source);
  else if (m.source == panel && m.v1 == 1005) glimor_display::current_centroffset = {0, 0};
  else if (m.source == 107 && m.v1 == 1070) insert_atom();
  else if (m.source == 107 && m.v1 == 1071) delete_atom();
  // The page's own Delete removes the selected atom, not a k vector of the
  // magnetic dialog (the two buttons share a number).
  else if ((m.source == 107 || m.source == 114) && m.v1 == 1112) delete_atom();
  else if (m.source == 110 && m.v1 == 1112) delete_k_vector();
  else if (m.source == 110 && m.v1 == 1120) insert_k_vector();
  else if (m.source == 112 && m.v1 == 1140) delete_bond();
  else if (m.source == 112 && m.v1 == 1142) insert_bond();
  else return;
  // Unknown buttons have returned already. Hiding a dialog (2) and recentring the picture (1005)
  // do not mark the scene as changed.
  if (m.v1 != 2 && m.v1 != 1005) changed = true;
}

// Re-reads the scene file once its size or time changed and then held still
// for 200 ms (an editor's write is then over); the box of dialog 103 wins.
void continuous_read() {
  if (scene_file_name.empty()) return;
  const file_seen now = look(scene_file_name);
  const auto t = std::chrono::steady_clock::now();
  // Each new difference restarts the wait. If polls see changes at 0 ms and again at 60 ms, the
  // file is read at the first poll from 260 ms on, provided it stays the same.
  if (!(now == seen)) {
    seen = now;
    seen_since = t;
  } else if (now.exists && !(now == read_version) && t - seen_since >= std::chrono::milliseconds(200)) {
    // Recorded before the read, so a version that does not read is tried once and not again at
    // every poll.
    read_version = now;
    // A file caught half written is read at its next change.
    if (!glimor_io::read_zvt_file(scene_file_name).empty()) return;
    // Puts the six values of dialog 103 back over the box the file has just set.
    get_values(103);
    gui::status_text(0, 1, "READ CONTINUOUS");
    gui::put_text(panel, 1006, "READ CONTINUOUS");
    // The loop draws only after a message, and a changed file sends none, so the new scene is
    // drawn here.
    frame();
  }
}

// The start-up picture for two seconds. The kit keeps the windows served;
// what the user does before the drawing field is ready is dropped.
void splash() {
  constexpr int splash_timer = 119;
  gui::show_dialog(119, gui::show_mode::modeless);
  gui::timer_start(splash_timer, 2000, false);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // The timer's number is tested too, so another timer's message does not end the picture early.
    if (m.kind == gui::msg_kind::timer && m.v1 == splash_timer) break;
  }
  gui::hide_dialog(119);
}

void dispatch(const gui::msg& m) {
  switch (m.kind) {
    case gui::msg_kind::command: command(m.v1); break;
    case gui::msg_kind::button: button(m); break;
    case gui::msg_kind::mouse_down:
    case gui::msg_kind::mouse_up:
    case gui::msg_kind::mouse_move:
      // Presses, moves and releases count only in the drawing field; those on the panel's other
      // controls are left alone.
      if (m.source == panel && m.field == field) mouse(m);
      break;
    case gui::msg_kind::expose:
    case gui::msg_kind::resize: target_size(); break;
    case gui::msg_kind::close_request:
      // Source 0 is the main window, whose closing ends the program. The text window is known by
      // the number in child_window.
      if (m.source == 0) exit_program();
      else if (m.source == child_window) close_child();
      break;
    // The field's number is v2 when that is not 0, otherwise v1.
    case gui::msg_kind::field_changed: get_fields(m.source, m.v2 != 0 ? m.v2 : m.v1); break;
    default: break;
  }
}

}  // namespace

// A quoted name with a blank after it, "my crystal" in quotes, is trimmed, its quotes turn into
// blanks, the blanks are cut, and "my crystal.zvt" comes out.
std::string scene_name_from(std::string_view line) {
  std::string name(trim_right(line));
  if (name.empty()) return {};
  // Each end is looked at by itself, so a single unpaired quote goes as well. Blanks are put in
  // place of the quotes so that the trimming that follows removes them with any blanks inside the
  // quotes.
  if (name.front() == '"') name.front() = ' ';
  if (name.back() == '"') name.back() = ' ';
  name = std::string(trim_right(name));
  const std::size_t b = name.find_first_not_of(' ');
  // Reached by a line of nothing but quotes and blanks, which counts as no name.
  if (b == std::string::npos) return {};
  name = name.substr(b);
  // The ending is looked for in upper case and anywhere in the name, so "a.Zvt" and "a.zvt.bak"
  // are both left as they are.
  if (u_case(name).find(".ZVT") == std::string::npos) name += ".zvt";
  return name;
}

namespace {

// The order matters: six returns the values in this order, define_box takes them in it, and
// cell_ids has the three lengths before the three angles.
constexpr int box_ids[] = {1015, 1017, 1019, 1021, 1023, 1025};
constexpr int cell_ids[] = {1029, 1031, 1033, 1035, 1037, 1039};
constexpr int atom_colour_controls[] = {1104, 1105, 1121, 1122, 1123, 1124, 1125, 1126};
constexpr int bond_colour_controls[] = {1159, 1160, 1161, 1162, 1163, 1164, 1165, 1166};

// Colour track bars show trunc(100 * component), the product taken exactly:
// 0.9 in single precision shows 89.
int hundredths(float v) { return static_cast<int>(100.0 * static_cast<double>(v)); }

void enable_all(int dlg, const int* ids, std::size_t n, bool on) {
  for (std::size_t i = 0; i < n; ++i)
    gui::put_state(dlg, ids[i], on ? gui::field_state::enabled : gui::field_state::disabled);
}

// The selected entry of a list whose last entry is the "-New ...-" one.
int selected(int dlg, int ctl) { return gui::get_choice(dlg, ctl); }
// Choices count from 1, and 0 means none. With three atoms the list has four entries: choice 3 is
// the third atom, choice 4 the "-New" one. An empty list gives 0 and so false.
bool new_entry(int dlg, int ctl) {
  const int n = gui::get_choice(dlg, ctl);
  return n > 0 && n == static_cast<int>(gui::get_items(dlg, ctl).size());
}

// One field that does not read as a number voids the whole set, so callers never apply a box or
// cell that is half new and half old.
std::optional<std::array<float, 6>> six(int dlg, const int* ids) {
  std::array<float, 6> v{};
  for (int i = 0; i < 6; ++i) {
    auto r = gui::get_real(dlg, ids[i]);
    if (!r) return std::nullopt;
    v[i] = static_cast<float>(*r);
  }
  return v;
}

std::optional<vec3f> three(int dlg, int a, int b, int c) {
  auto x = gui::get_real(dlg, a), y = gui::get_real(dlg, b), z = gui::get_real(dlg, c);
  if (!x || !y || !z) return std::nullopt;
  return vec3f{{static_cast<float>(*x), static_cast<float>(*y), static_cast<float>(*z)}};
}

}  // namespace

// Also puts the name back where continuous_read has written its notice.
void set_info_fields() {
  gui::put_text(panel, 1006, scene_file_name);
  gui::status_text(0, 1, scene_file_name);
}

// Shows one of three states: no group clears the grid, a positive multiplicity lists the
// operations, and any other multiplicity shows the group as not valid with the single row "X,Y,Z".
void set_spacegroup_fields() {
  const auto& g = glimor_metrix::current_space_group;
  if (!g) {
    gui::grid_rows(102, 1012, 0);
    return;
  }
  const int n = g->multiplicity;
  if (n > 0) {
    gui::grid_rows(102, 1012, n);
    for (int i = 1; i <= n; ++i) {
      char label[8];
      std::snprintf(label, sizeof label, "%3d", i);
      gui::grid_row_label(102, 1012, i, label);
      // Grid rows count from 1 and op_texts from 0, hence i - 1.
      gui::put_cell_text(102, 1012, 1, i, g->op_texts[i - 1].trimmed());
    }
    // The grid is locked and the symbol button chosen together, which is the same pairing
    // get_fields makes when the user picks that button.
    gui::put_state(102, 1012, gui::field_state::disabled);
    gui::put_radio(102, 1009);
    // The Hall symbol stands in when the Hermann-Mauguin one is blank.
    gui::put_text(102, 1008, g->hm_symbol.trimmed().empty() ? g->hall_symbol.view() : g->hm_symbol.view());
    gui::put_text(102, 1061, g->hm_symbol.view());
    gui::put_text(102, 1057, g->hall_symbol.view());
    gui::put_text(102, 1059, g->crystal_system.view());
  } else {
    gui::put_text(102, 1008, "--Non valid--");
    for (int c : {1061, 1057, 1059}) gui::put_text(102, c, "-NA-");
    gui::grid_rows(102, 1012, 1);
    gui::put_cell_text(102, 1012, 1, 1, "X,Y,Z");
  }
}

void set_box_fields() {
  if (!glimor_metrix::current_box) return;
  for (int i = 0; i < 6; ++i) gui::put_real(103, box_ids[i], (*glimor_metrix::current_box)[i], "(f7.2)");
}

void set_cell_fields() {
  if (!glimor_metrix::current_cell) return;
  for (int i = 0; i < 3; ++i) {
    gui::put_real(105, cell_ids[i], glimor_metrix::current_cell->lengths[i], "(f10.4)");
    // The angles sit three places after the lengths in cell_ids: for i = 0 the length goes to 1029
    // and the angle to 1035.
    gui::put_real(105, cell_ids[i + 3], glimor_metrix::current_cell->angles[i], "(f10.4)");
  }
}

// Fills the pages 109 and 114 from the entry chosen in the list of dialog 107, so the list and its
// choice must be set first. It is also called with "-New atom-" chosen.
void set_atom_field() {
  const auto a = glimor_atom_tree::get_atom_info(selected(107, 1069));
  gui::put_text(109, 1080, a.label.view());
  gui::put_text(109, 1081, a.symbol.view());
  gui::put_real(109, 1082, a.xf[0], "(f10.4)");
  gui::put_real(109, 1083, a.xf[1], "(f10.4)");
  gui::put_real(109, 1084, a.xf[2], "(f10.4)");
  gui::put_integer(109, 1085, a.n_eq);
  gui::put_check(114, 1101, a.plotting_status == 0);
  gui::put_real(114, 1103, a.radius, "(f8.4)");
  gui::put_bar(114, 1124, hundredths(a.color[0]));
  gui::put_bar(114, 1125, hundredths(a.color[1]));
  gui::put_bar(114, 1126, hundredths(a.color[2]));
  // The fourth component's bar is 1105, outside the run 1124 to 1126 used for the first three.
  gui::put_bar(114, 1105, hundredths(a.color[3]));
  gui::put_radio(114, a.color_from_table != 0 ? 1107 : 1108);
  // The colour controls are open only when the atom has a colour of its own; get_fields opens them
  // when button 1108 is picked.
  enable_all(114, atom_colour_controls, std::size(atom_colour_controls), a.color_from_table == 0);
}

void set_atom_label_list() {
  int n = 0;
  std::vector<std::string> labels;
  glimor_atom_tree::generate_atom_label_array(n, labels);
  gui::put_items(107, 1069, labels);
  // n counts the "-New atom-" entry too: three atoms give n = 4 and choice 3, no atoms give n = 1
  // and choice 1.
  gui::put_choice(107, 1069, n > 1 ? n - 1 : n);  // the last atom, or "-New atom-" alone
  set_atom_field();
}

// Fills the pages 115 and 116 from the entry chosen in the list of dialog 112, which must be set
// before this is called.
void set_bond_field() {
  const auto b = glimor_bond_tree::get_bond_info(selected(112, 1139));
  gui::put_radio(115, b.by_symbol != 0 ? 1144 : 1145);
  gui::put_text(115, 1168, b.label1.view());
  gui::put_text(115, 1169, b.label2.view());
  gui::put_real(115, 1149, b.dmin, "(f8.4)");
  gui::put_real(115, 1150, b.dmax, "(f8.4)");
  gui::put_check(116, 1154, b.plotting_status == 0);
  gui::put_real(116, 1156, b.radius, "(f8.4)");
  gui::put_bar(116, 1163, hundredths(b.color[0]));
  gui::put_bar(116, 1164, hundredths(b.color[1]));
  gui::put_bar(116, 1165, hundredths(b.color[2]));
  gui::put_bar(116, 1166, hundredths(b.color[3]));
  // "From atoms" when the bond has no colour of its own.
  gui::put_radio(116, b.color_given == 0 ? 1157 : 1158);
  enable_all(116, bond_colour_controls, std::size(bond_colour_controls), b.color_given != 0);
}

void set_bond_label_list() {
  int n = 0;
  std::vector<std::string> labels;
  glimor_bond_tree::generate_bond_label_array(n, labels);
  gui::put_items(112, 1139, labels);
  gui::put_choice(112, 1139, n > 1 ? n - 1 : n);
  set_bond_field();
}

void set_kvectors_field() {
  const int i = selected(110, 1113);
  const auto& k = glimor_matom_tree::current_k_list;
  // With the "-New k vector-" entry chosen, i is one past the last vector, so this returns and the
  // three boxes keep what they hold.
  if (!k || i < 1 || i > static_cast<int>(k->size())) return;
  gui::put_real(110, 1117, (*k)[i - 1][0], "(f8.4)");
  gui::put_real(110, 1118, (*k)[i - 1][1], "(f8.4)");
  gui::put_real(110, 1119, (*k)[i - 1][2], "(f8.4)");
}

void set_magnetic_kvectors() {
  std::vector<std::string> items;
  if (const auto& k = glimor_matom_tree::current_k_list) {
    for (std::size_t i = 0; i < k->size(); ++i) {
      char b[64];
      std::snprintf(b, sizeof b, "%2d- %7.3f%7.3f%7.3f", static_cast<int>(i + 1), (*k)[i][0], (*k)[i][1], (*k)[i][2]);
      items.emplace_back(b);
    }
  }
  items.emplace_back("-New k vector-");
  // Counted before the items are moved into the list, after which the vector's size can no longer
  // be relied on.
  const int n = static_cast<int>(items.size());
  gui::put_items(110, 1113, std::move(items));
  // Chooses the "-New k vector-" entry, so a following insert adds a vector instead of replacing
  // one.
  gui::put_choice(110, 1113, n);
  set_kvectors_field();
}

void set_magnetic_fields() {
  if (const auto& l = glimor_matom_tree::current_magnetic_lattice) {
    // The order of the letters is the order of the choices: "C" is found at 3 and becomes choice
    // 4. A letter not among them leaves the choice as it was.
    const std::string letters = "PABCIRF";
    const std::size_t i = letters.find(l->view()[0]);
    if (i != std::string::npos) gui::put_choice(110, 1110, static_cast<int>(i + 1));
  }
  set_magnetic_kvectors();
}

void set_material() {
  gui::put_bar(117, 1171, glimor_objects_definition::high_e);
  gui::put_bar(117, 1175, glimor_display::shininess);
  for (int i = 0; i < 3; ++i) gui::put_bar(117, 1181 + i, hundredths(glimor_display::specular_color[i]));
}

void set_lamp() {
  for (int i = 0; i < 3; ++i) {
    gui::put_real(118, 1189 + i, glimor_display::lamp_position[i], "(f8.2)");
    gui::put_bar(118, 1196 + i, hundredths(glimor_display::lamp_color[i]));
  }
}

void set_moment() {
  namespace od = glimor_objects_definition;
  // The small addition keeps a product just under a whole number from being cut to the one below:
  // in double precision 100 * 0.29 is 28.999999999999996, which would show 28.
  gui::put_bar(120, 1203, static_cast<int>(100 * od::width + 1e-9));
  // The bar shows what the shaft leaves over: a shaft of 0.75 puts it at 25.
  gui::put_bar(120, 1202, static_cast<int>(100 * (1 - od::shaft) + 1e-9));
  gui::put_bar(120, 1207, static_cast<int>(100 * od::thickness + 1e-9));
}

// Brings every dialog into line after a scene is read or closed. It also moves the choices: the
// last atom and the last bond become selected, and the k vector list goes to its "-New" entry.
void set_all_fields() {
  set_info_fields();
  set_spacegroup_fields();
  set_cell_fields();
  set_box_fields();
  set_atom_label_list();
  set_bond_label_list();
  set_magnetic_fields();
  set_material();
  set_lamp();
  set_moment();
}

// Reads the pages 109 and 114 and either adds an atom, when "-New atom-" is chosen, or rewrites
// the selected one. If a coordinate or the radius does not read as a number, nothing is done.
void insert_atom() {
  const std::string label(trim_right(gui::get_text(109, 1080))), symbol(trim_right(gui::get_text(109, 1081)));
  const auto x = three(109, 1082, 1083, 1084);
  const auto r = gui::get_real(114, 1103);
  if (!x || !r) return;
  if (new_entry(107, 1069)) {
    // A ticked box is status 0 and an empty one status 1, the reverse of the usual sense;
    // set_atom_field reads it back the same way.
    glimor_atom_tree::push_atom(label, symbol, *x, static_cast<float>(*r), gui::get_check(114, 1101) ? 0 : 1);
  } else {
    glimor_atom_tree::atom_changes c;
    c.label = label, c.symbol = symbol, c.xf = *x, c.radius = static_cast<float>(*r);
    if (gui::get_radio(114, 1107) == 1107) c.from_table = 1;
    glimor_atom_tree::modify_atom(selected(107, 1069), c);
  }
  set_atom_label_list();
}

// The "-New atom-" entry is no atom and must not reach pop_atom. The list is rebuilt afterwards
// because its entries stand for positions.
void delete_atom() {
  const int n = selected(107, 1069);
  if (n > 0 && !new_entry(107, 1069)) glimor_atom_tree::pop_atom(n);
  set_atom_label_list();
}

void insert_bond() {
  if (!new_entry(112, 1139)) return;  // bonds are added and removed, not edited
  const auto r = gui::get_real(116, 1156), lo = gui::get_real(115, 1149), hi = gui::get_real(115, 1150);
  if (!r || !lo || !hi) return;
  const int status = gui::get_check(116, 1154) ? 0 : 1;
  const std::string a(trim_right(gui::get_text(115, 1168))), b(trim_right(gui::get_text(115, 1169)));
  // Button 1144 takes the two texts as atom symbols, the other one as labels.
  if (gui::get_radio(115, 1144) == 1144)
    glimor_bond_tree::push_bond_by_symbol(a, b, *lo, *hi, *r, status);
  else
    glimor_bond_tree::push_bond_by_label(a, b, *lo, *hi, *r, status);
  set_bond_label_list();
}

void delete_bond() {
  const int n = selected(112, 1139);
  if (n > 0 && !new_entry(112, 1139)) glimor_bond_tree::pop_bond(n);
  set_bond_label_list();
}

void insert_k_vector() {
  const auto k = three(110, 1117, 1118, 1119);
  if (!k) return;
  if (new_entry(110, 1113))
    glimor_matom_tree::append_k_vector(*k);
  else
    glimor_matom_tree::modify_k_vector(selected(110, 1113), *k);
  // The list shows the vectors' numbers in its entries, so it is rebuilt after a changed vector as
  // well as after an added one.
  set_magnetic_kvectors();
}

void delete_k_vector() {
  const int i = selected(110, 1113);
  if (i > 0 && !new_entry(110, 1113)) {
    glimor_matom_tree::erase_k_vector(i);
    set_magnetic_kvectors();
  }
}

// Applies a dialog's controls to the scene. button calls it for button 1, continuous_read for the
// box, and get_fields for a box edited in place; input that does not read leaves the scene as it
// is.
void get_values(int dialog) {
  if (dialog == panel) {
    mouse_mode = gui::get_radio(panel, 1002) - 1001;
  } else if (dialog == 102) {
    const std::string symbol(trim_right(gui::get_text(102, 1008)));
    if (!symbol.empty()) {
      glimor_metrix::define_spacegroup(symbol);
      set_spacegroup_fields();
      set_atom_field();
      changed = true;
    }
  } else if (dialog == 103) {
    // changed is not set here: continuous_read comes this way after each reading, and the scene
    // would then count as changed right after it was read.
    if (auto v = six(103, box_ids)) glimor_metrix::define_box((*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4], (*v)[5]);
  } else if (dialog == 105) {
    if (auto v = six(105, cell_ids)) {
      glimor_metrix::define_cell({(*v)[0], (*v)[1], (*v)[2]}, {(*v)[3], (*v)[4], (*v)[5]});
      changed = true;
    }
  } else if (dialog == 109 || dialog == 107) {
    const int n = selected(107, 1069);
    // Only the position is changed, and only for an existing atom; with "-New atom-" chosen the
    // fields wait for insert_atom.
    if (auto x = three(109, 1082, 1083, 1084); x && n > 0 && !new_entry(107, 1069)) {
      glimor_atom_tree::atom_changes c;
      c.xf = *x;
      glimor_atom_tree::modify_atom(n, c);
      set_atom_field();
      changed = true;
    }
  } else if (dialog == 118) {
    if (auto x = three(118, 1189, 1190, 1191))
      for (int i = 0; i < 3; ++i) glimor_display::lamp_position[i] = (*x)[i];
  }
}

// Applies a single control as soon as the user changes it, where get_values waits for the dialog's
// button. A few controls only open or refill others.
void get_fields(int dialog, int f) {
  namespace od = glimor_objects_definition;
  namespace at = glimor_atom_tree;
  // A tab page's fields speak for the dialog holding it.
  if (dialog == 107 && f != 1069) dialog = 114;
  if (dialog == 112 && f != 1139) return;  // the bond pages apply nothing when changed
  if (dialog == panel) {
    if (f >= 1002 && f <= 1004) mouse_mode = gui::get_radio(panel, 1002) - 1001;
  } else if (dialog == 102) {
    // Button 1009 opens the symbol's controls and closes 1011 and 1012; the other choice does the
    // reverse, so one way of giving the group is open at a time.
    const bool symbol = gui::get_radio(102, 1009) == 1009;
    for (int c : {1007, 1008}) gui::put_state(102, c, symbol ? gui::field_state::enabled : gui::field_state::disabled);
    for (int c : {1011, 1012}) gui::put_state(102, c, symbol ? gui::field_state::disabled : gui::field_state::enabled);
  } else if (dialog == 103) {
    get_values(103);
  } else if (dialog == 107 && f == 1069) {
    set_atom_field();
  } else if (dialog == 114) {
    const int n = selected(107, 1069);
    // With "-New atom-" chosen there is no atom to change yet; insert_atom reads these controls
    // later.
    if (n < 1 || new_entry(107, 1069)) return;
    at::atom_changes c;
    if (f == 1101) c.plotting_status = gui::get_check(114, 1101) ? 0 : 1;
    else if (f == 1103) {
      if (auto r = gui::get_real(114, 1103)) c.radius = static_cast<float>(*r);
    } else if (f == 1105 || (f >= 1124 && f <= 1126))
      c.color = {0.01f * gui::get_bar(114, 1124), 0.01f * gui::get_bar(114, 1125), 0.01f * gui::get_bar(114, 1126),
                 0.01f * gui::get_bar(114, 1105)};
    else if (f == 1107) {
      // Applied here and not at the end, because the page must be refilled after the change to
      // show the resulting colour and lock the bars.
      c.from_table = 1;
      at::modify_atom(n, c);
      set_atom_field();
      changed = true;
      return;
    } else if (f == 1108) {
      // Only opens the controls; the atom keeps its colour until one of the bars is moved.
      enable_all(114, atom_colour_controls, std::size(atom_colour_controls), true);
      return;
    } else {
      return;
    }
    at::modify_atom(n, c);
    changed = true;
  } else if (dialog == 110 && f == 1113) {
    set_kvectors_field();
  } else if (dialog == 112 && f == 1139) {
    set_bond_field();
  } else if (dialog == 117) {
    if (f == 1171) od::change_res_objects(gui::get_bar(117, 1171));
    if (f == 1175) glimor_display::shininess = gui::get_bar(117, 1175);
    // The three bars have consecutive numbers, so f - 1181 is the colour component; the lamp's
    // fields below work the same way from 1189 and 1196.
    if (f >= 1181 && f <= 1183) glimor_display::specular_color[f - 1181] = 0.01f * gui::get_bar(117, f);
  } else if (dialog == 118) {
    if (f >= 1189 && f <= 1191)
      if (auto v = gui::get_real(118, f)) glimor_display::lamp_position[f - 1189] = static_cast<float>(*v);
    if (f >= 1196 && f <= 1198) glimor_display::lamp_color[f - 1196] = 0.01f * gui::get_bar(118, f);
  } else if (dialog == 120) {
    if (f == 1202) od::change_moment_length(gui::get_bar(120, 1202));
    if (f == 1203) od::change_moment_width(gui::get_bar(120, 1203));
    if (f == 1207) od::change_moment_thickness(gui::get_bar(120, 1207));
  }
}

int vistalon_program() {
  // These variables outlive a run, so a second call in the same process must put them back to
  // their starting values.
  running = true;
  frames = 0;
  child_window = -1;
  // Nothing has been opened at this point, so a failed start returns without any of the clearing
  // up done at the end.
  if (!gui::start(vistalon_resources())) {
    std::fprintf(stderr, "%s\n", gui::start_error().c_str());
    return 1;
  }
  gui::window_spec w;
  w.title = "Vistalon Ver-1.0";
  w.menu = 30001;
  w.toolbars = {30102, 30101};
  w.client_dialog = panel;
  w.status_bar = true;
  gui::open_root(w);
  // Loaded before set_all_fields, which writes into the controls of these dialogs.
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120}) gui::load_dialog(d);
  // Agrees with the starting mouse_mode of 1.
  gui::put_radio(panel, 1002);
  set_all_fields();
  splash();
  // Switched on after the splash, whose loop drops what it receives, and just before the drawing
  // field is set up.
  gui::enable_messages(gui::msg_kind::mouse_up, true);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  surface = kit::gl::in_field(panel, field);
  glimor_display::current_surface = surface;
  // Must come before display_init, as GL set-up needs a current context.
  if (surface) kit::gl::make_current(surface);
  target_size();
  glimor_display::display_init();
  // The name is taken out of scene_file_name first, and read_scene puts it back only on success. A
  // file that does not read therefore leaves no name behind, and a later Save asks for one.
  if (!scene_file_name.empty()) {
    // A file that does not read: its box, and the program starts empty.
    const std::string name = std::exchange(scene_file_name, std::string());
    if (const std::string other = other_kind_of_file(name); !other.empty())
      box(other, "Error Message");
    else
      read_scene(true, name);
    set_all_fields();
  }
  frame();
  if (after_start) after_start();
  while (running) {
    // While box 1208 is ticked the loop must not block waiting, since a change of the file sends
    // no message; it polls and looks at the file whenever no message is there.
    if (gui::get_check(panel, 1208)) {
      if (auto m = gui::poll_message()) {
        dispatch(*m);
        frame();
      } else {
        continuous_read();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // idle polls sleep
      }
    } else {
      dispatch(gui::wait_message());
      // The message may have been the one that ends the program, and then no further picture is
      // drawn.
      if (running) frame();
    }
  }
  // The scene lists and templates go before the surface, and the gui stops last because the
  // surface belongs to a field of its window.
  close_child();
  glimor_display::current_surface = {};
  glimor_poly_tree::empty_poly_list();
  glimor_matom_tree::empty_matom_list();
  glimor_bond_tree::empty_bond_list();
  glimor_atom_tree::empty_atom_list();
  glimor_metrix::forget_scene();
  glimor_objects_definition::forget_templates();
  kit::gl::release(surface);
  surface = {};
  gui::stop();
  return 0;
}

}  // namespace wvistalon
