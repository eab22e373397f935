#include "viewer/wvistalon.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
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
namespace {

constexpr int panel = 101, field = 1001;
kit::gl::surface surface;
int last_x = 0, last_y = 0;
vec3f drag_point{};
bool running = true;

// Continuous read: the file's size and time last seen, when they last
// changed, and whether the scene already holds that version.
struct file_seen {
  std::uintmax_t size = 0;
  fs::file_time_type time{};
  bool exists = false;
  bool operator==(const file_seen&) const = default;
};
file_seen seen, read_version;
std::chrono::steady_clock::time_point seen_since;

file_seen look(const std::string& name) {
  file_seen s;
  std::error_code ec;
  s.size = fs::file_size(name, ec);
  if (ec) return {};
  s.time = fs::last_write_time(name, ec);
  s.exists = !ec;
  return s;
}

void target_size() {
  const kit::draw::size z = kit::gl::size_px(surface);
  glimor_display::current_screen_width = z.width;
  glimor_display::current_screen_height = z.height;
}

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
  glimor_io::io_error = 0;
  glimor_io::write_zvt_file(name, view_quaternion);
  if (glimor_io::io_error != 0)
    box(std::string(glimor_io::io_message.trimmed()), "Error Message");
  else
    changed = false;
}

const std::vector<gui::file_filter>& zvt_filter() {
  static const auto f = gui::parse_filters("Vistalon Input File|*.zvt|");
  return f;
}

void read_scene(bool with_view) {
  glimor_io::read_zvt_file(scene_file_name, with_view ? &view_quaternion : nullptr);
  read_version = look(scene_file_name);
  glimor_trackball::current_rot_matrix.emplace();
  glimor_quaternion::quat2mat(view_quaternion, *glimor_trackball::current_rot_matrix);
  changed = false;
}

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

bool ask_save() {
  gui::box_request b;
  b.buttons = gui::box_buttons::yes_no;
  b.icon = gui::box_icon::question;
  b.text = "Do you want to save the changes ?";
  b.title = "Save";
  return gui::message_box(b) == 1;
}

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
  scene_file_name.clear();
  changed = false;
  set_all_fields();
}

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

std::optional<std::array<float, 4>> colour_chosen(const std::array<float, 4>& now) {
  const int rgb = static_cast<int>(now[0] * 255 + 0.5f) + 256 * static_cast<int>(now[1] * 255 + 0.5f) +
                  65536 * static_cast<int>(now[2] * 255 + 0.5f);
  auto c = gui::choose_colour(rgb);
  if (!c) return std::nullopt;
  return std::array<float, 4>{(*c & 255) / 255.0f, ((*c >> 8) & 255) / 255.0f, ((*c >> 16) & 255) / 255.0f, 1.0f};
}

void show(int dialog) {
  gui::show_dialog(dialog, gui::show_mode::modeless);
}

void exit_program() {
  if (changed && !scene_file_name.empty() && ask_save()) write_scene(scene_file_name);
  running = false;
}

void command(int c) {
  using namespace glimor_metrix;
  switch (c) {
    case 40003: case 40115: {
      gui::file_request r;
      r.must_exist = true;
      r.filters = zvt_filter();
      r.title = "Open Vistalon files";
      if (auto f = gui::choose_file(r)) {
        scene_file_name = *f;
        read_scene(true);
        set_all_fields();
      }
      break;
    }
    case 40006: close_scene(); break;
    case 40004: case 40117:
      if (!scene_file_name.empty()) write_scene(scene_file_name);
      else save_as();
      break;
    case 40005: case 40118: save_as(); break;
    case 40028: export_bitmap(); break;
    case 40007: exit_program(); break;
    case 40122:
      if (!scene_file_name.empty()) {
        read_scene(false);
        set_all_fields();
      }
      break;
    case 40121: edit_scene(); break;
    case 40017: list_moments(); break;
    case 40108:
      if (auto col = colour_chosen(glimor_display::background_color)) glimor_display::background_color = *col;
      break;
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
    case 40106: glimor_atom_tree::change_atoms_plotting_status(1); break;
    case 40110: glimor_atom_tree::change_atoms_plotting_status(0); break;
    case 40116: glimor_atom_tree::change_hatoms_plotting_status(0); break;
    case 40111: glimor_atom_tree::change_hatoms_plotting_status(1); break;
    case 40109: glimor_bond_tree::change_bonds_plotting_status(1); break;
    case 40112: glimor_bond_tree::change_bonds_plotting_status(0); break;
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
  if (c != 40028 && c != 40017 && c != 40121 && c != 40009 && (c < 40012 || c > 40029)) changed = true;
  if (c == 40003 || c == 40115 || c == 40122 || c == 40004 || c == 40117 || c == 40005 || c == 40118 || c == 40006)
    changed = false;
}

void mouse(const gui::msg& m) {
  namespace od = glimor_objects_definition;
  const int w = glimor_display::current_screen_width, h = glimor_display::current_screen_height;
  if (m.kind == gui::msg_kind::mouse_down) {
    od::switch_lowres_objects();
    glimor_trackball::viewport2hemi(m.px, m.py, w, h, drag_point);
    last_x = m.px, last_y = m.py;
    dragging = true;
  } else if (m.kind == gui::msg_kind::mouse_up) {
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
      glimor_display::current_zoomfactor *= m.py > last_y ? 1.05f : 0.95f;
    } else {
      glimor_display::calculate_offset(last_x, last_y, m.px, m.py);
    }
    last_x = m.px, last_y = m.py;
  }
}

void button(const gui::msg& m) {
  if (m.v1 == 1) get_values(m.source);
  else if (m.v1 == 2) gui::hide_dialog(m.source);
  else if (m.source == panel && m.v1 == 1005) glimor_display::current_centroffset = {0, 0};
}

// Re-reads the scene file once its size or time changed and then held still
// for 200 ms (an editor's write is then over); the box of dialog 103 wins.
void continuous_read() {
  if (scene_file_name.empty()) return;
  const file_seen now = look(scene_file_name);
  const auto t = std::chrono::steady_clock::now();
  if (!(now == seen)) {
    seen = now;
    seen_since = t;
  } else if (now.exists && !(now == read_version) && t - seen_since >= std::chrono::milliseconds(200)) {
    glimor_io::read_zvt_file(scene_file_name);
    read_version = now;
    get_values(103);
    gui::status_text(0, 1, "READ CONTINUOUS");
    gui::put_text(panel, 1006, "READ CONTINUOUS");
    frame();
  }
}

void dispatch(const gui::msg& m) {
  switch (m.kind) {
    case gui::msg_kind::command: command(m.v1); break;
    case gui::msg_kind::button: button(m); break;
    case gui::msg_kind::mouse_down:
    case gui::msg_kind::mouse_up:
    case gui::msg_kind::mouse_move: mouse(m); break;
    case gui::msg_kind::expose:
    case gui::msg_kind::resize: target_size(); break;
    case gui::msg_kind::close_request:
      if (m.source == 0) exit_program();
      else if (m.source == child_window) close_child();
      break;
    case gui::msg_kind::field_changed: get_fields(m.source, m.v2 != 0 ? m.v2 : m.v1); break;
    default: break;
  }
}

}  // namespace

std::string scene_name_from(std::string_view line) {
  std::string name(trim_right(line));
  if (name.empty()) return {};
  if (name.front() == '"') name.front() = ' ';
  if (name.back() == '"') name.back() = ' ';
  name = std::string(trim_right(name));
  const std::size_t b = name.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  name = name.substr(b);
  if (u_case(name).find(".ZVT") == std::string::npos) name += ".zvt";
  return name;
}

void set_box_fields() {
  if (!glimor_metrix::current_box) return;
  const int ids[] = {1015, 1017, 1019, 1021, 1023, 1025};
  for (int i = 0; i < 6; ++i) gui::put_real(103, ids[i], (*glimor_metrix::current_box)[i], "(f7.2)");
}

void set_cell_fields() {
  if (!glimor_metrix::current_cell) return;
  const int ids[] = {1029, 1031, 1033, 1035, 1037, 1039};
  for (int i = 0; i < 3; ++i) {
    gui::put_real(105, ids[i], glimor_metrix::current_cell->lengths[i], "(f10.4)");
    gui::put_real(105, ids[i + 3], glimor_metrix::current_cell->angles[i], "(f10.4)");
  }
}

void set_moment() {
  namespace od = glimor_objects_definition;
  gui::put_bar(120, 1203, static_cast<int>(100 * static_cast<float>(od::width)));
  gui::put_bar(120, 1202, static_cast<int>(100 * static_cast<float>(1 - od::shaft)));
  gui::put_bar(120, 1207, static_cast<int>(100 * static_cast<float>(od::thickness)));
}

void set_all_fields() {
  gui::put_text(panel, 1006, scene_file_name);
  gui::status_text(0, 1, scene_file_name);
  set_cell_fields();
  set_box_fields();
  set_moment();
}

void get_values(int dialog) {
  if (dialog == panel) {
    mouse_mode = gui::get_radio(panel, 1002) - 1001;
  } else if (dialog == 103) {
    const int ids[] = {1015, 1017, 1019, 1021, 1023, 1025};
    float v[6];
    for (int i = 0; i < 6; ++i) {
      auto r = gui::get_real(103, ids[i]);
      if (!r) return;
      v[i] = static_cast<float>(*r);
    }
    glimor_metrix::define_box(v[0], v[1], v[2], v[3], v[4], v[5]);
  } else if (dialog == 105) {
    const int ids[] = {1029, 1031, 1033, 1035, 1037, 1039};
    float v[6];
    for (int i = 0; i < 6; ++i) {
      auto r = gui::get_real(105, ids[i]);
      if (!r) return;
      v[i] = static_cast<float>(*r);
    }
    glimor_metrix::define_cell({v[0], v[1], v[2]}, {v[3], v[4], v[5]});
    changed = true;
  }
}

void get_fields(int dialog, int f) {
  namespace od = glimor_objects_definition;
  if (dialog == panel) {
    if (f >= 1002 && f <= 1004) mouse_mode = gui::get_radio(panel, 1002) - 1001;
  } else if (dialog == 103) {
    get_values(103);
  } else if (dialog == 120) {
    if (f == 1202) od::change_moment_length(gui::get_bar(120, 1202));
    if (f == 1203) od::change_moment_width(gui::get_bar(120, 1203));
    if (f == 1207) od::change_moment_thickness(gui::get_bar(120, 1207));
  }
}

int vistalon_program() {
  running = true;
  frames = 0;
  child_window = -1;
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
  for (int d : {102, 103, 105, 108, 106, 107, 112, 110, 111, 117, 118, 119, 120}) gui::load_dialog(d);
  gui::put_radio(panel, 1002);
  set_all_fields();
  gui::enable_messages(gui::msg_kind::mouse_up, true);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  surface = kit::gl::in_field(panel, field);
  glimor_display::current_surface = surface;
  if (surface) kit::gl::make_current(surface);
  target_size();
  glimor_display::display_init();
  if (!scene_file_name.empty()) {
    read_scene(true);
    set_all_fields();
  }
  frame();
  while (running) {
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
      if (running) frame();
    }
  }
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
