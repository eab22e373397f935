// orbst_3dmodel: the OpenGL 3D model (orbst_3dmodel.h).
#include "plotter/orbst_3dmodel.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "base/fortran_format.h"
#include "kit/draw/hardcopy.h"
#include "kit/gl/scene3d.h"
#include "kit/gui/gui.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_math.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_win_root.h"
#include "text/io_messages.h"

namespace vexmira2006 {

namespace gui = kit::gui;
namespace draw = kit::draw;
namespace gl = kit::gl;
namespace scene3d = kit::scene3d;
namespace hardcopy = kit::hardcopy;

namespace {

// Turns the intensity matrix into a lit surface with two labelled axis rods and lets the user
// turn, light, recolour, print and export it in the main window. The shared state is m3: handlers
// change angles, distances, scales or colours there, the calcpos routines turn angles into
// positions, the controlupdate routines refresh the dialogs, and model3d_showmodel draws.
// Positions must be computed before drawing, because drawing takes them as they stand. Changes of
// scale, material colour or matrix need model3d_buildmodel first, while observer and light changes
// do not. The message loop in model3d_main ends when model_message returns true.
auto& g = orbst_param_global;
auto& m3 = orbst_3dmodel;

// Radians per degree. The state keeps angles in degrees, so they are multiplied by this just
// before a sine or cosine is taken.
constexpr float deg = 0.0174533f;
// The index in this table is the render method itself: command 40054 is method 4. model_command
// relies on the numbers being consecutive when it subtracts 40050.
constexpr int render_commands[6] = {40050, 40051, 40052, 40053, 40054, 40055};

// (F8.2) with the trailing blanks removed.
std::string f82(float v) {
  // Leading blanks stay, so the numbers keep their width of eight: 22.5 gives "   22.50".
  std::string s = ffmt("(f8.2)", v);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}
// (F20.1), left-adjusted and trimmed.
std::string f201(float v) {
  std::string s = ffmt("(f20.1)", v);
  const std::size_t a = s.find_first_not_of(" \n");
  // An all-blank result has no first character to start from, so it becomes an empty string before
  // substr is reached.
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \n");
  return s.substr(a, b - a + 1);
}

// Puts drawing back on the whole main window in plot units. Code that has drawn into a bitmap or a
// hard copy calls this, or later drawing would still go to that target.
void root_units() {
  draw::select(draw::window(0));
  draw::area(0, 0, 1, 1);
  draw::units(g.gr_units[0], g.gr_units[1], g.gr_units[2], g.gr_units[3]);
}

// Ticks the chosen command, unticks the other five and stores the method. Nothing is drawn here;
// the caller follows with model3d_showmodel.
void check_render(int method) {
  for (int k = 0; k < 6; ++k) gui::command_check(render_commands[k], k == method);
  m3.render_method = method;
}

// The picture of a control dialog: top view and side view with the model and
// the marker of the observer or the light.
void control_picture(int& bitmap, int dlg, int field, float e, float r, draw::rgb background, draw::rgb marker) {
  // The picture is made anew on each call. The handle is passed by reference so that m3 keeps the
  // new bitmap and the next call can destroy it.
  draw::bitmap_destroy(bitmap);
  bitmap = draw::bitmap_create(300, 100);
  draw::select(draw::bitmap(bitmap));
  draw::area(0, 0, 1, 1);
  draw::units(0, 0, 300, 100);
  draw::palette(0, background);
  draw::clear();
  draw::colour(0);
  draw::fill(draw::fill_kind::outline);
  // The left half is the top view, centred on (75, 50), and the right half the side view, centred
  // on (225, 50). Both use a circle of radius 40, so distance is not shown, just direction.
  draw::rect({0, 0}, {150, 100});
  draw::rect({150, 0}, {300, 100});
  draw::line({75, 5}, {75, 95});
  draw::line({20, 50}, {130, 50});
  draw::text_style s;
  s.family = 101;
  s.width = 0.04;
  s.height = 0.16;
  draw::font(s);
  draw::text({135, 60}, "+X");
  draw::text({100, 10}, "+Z");
  draw::text({205, 90}, "+Y");
  draw::text({205, 10}, "-Y");
  draw::circle({75, 50}, 40);
  draw::arc({225, 50}, 40, 270, 180);
  // Draws a shape twice, solid in its colour and then as an outline in colour 0. It leaves colour
  // 0 and outline filling set for whatever is drawn next.
  auto filled = [](draw::rgb c, auto shape) {
    draw::colour(c);
    draw::fill(draw::fill_kind::solid);
    shape();
    draw::colour(0);
    draw::fill(draw::fill_kind::outline);
    shape();
  };
  filled(m3.material_colour, [] { draw::rect({69, 46}, {81, 54}); });
  filled(m3.material_colour, [] { draw::rect({219, 46}, {231, 54}); });
  // In the top view rotation 0 lies at (75, 10), on the +Z side, and positive rotation moves
  // towards +X. With rotation -45 and elevation 22.5 the markers fall near (46.7, 21.7) and (262,
  // 65.3).
  const float rr = r * deg, ee = e * deg;
  filled(marker, [rr] { draw::circle({75 + 40 * std::sin(rr), 50 - 40 * std::cos(rr)}, 5); });
  filled(marker, [ee] { draw::circle({225 + 40 * std::cos(ee), 50 + 40 * std::sin(ee)}, 5); });
  draw::font(draw::text_style{});
  // The finished bitmap is copied into the dialog field, and the main window is then selected
  // again so that the caller's next drawing does not land in the picture.
  draw::bitmap_put(bitmap, draw::picture(dlg, field));
  root_units();
}

// The wheel's path: the distance has changed outside the dialog, so its bar is set first, with the
// fraction cut off. Position, texts and scene then follow in that order, each using the result of
// the step before.
void distance_update() {
  gui::put_bar(dialog_observer, 1262, static_cast<int>(m3.obs_distance));
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  model3d_showmodel();
}
void observer_changed() {
  model3d_obscalcpos();
  model3d_obscontrolupdate();
  model3d_showmodel();
}
void light_changed() {
  model3d_litcalcpos();
  model3d_litcontrolupdate();
  model3d_showmodel();
}

// The three factors are accepted together or not at all: one bad field leaves the old scale in
// place. The fields are read before the dialog is unloaded, and the scene is rebuilt because
// vertices, rods and label positions depend on the factors.
void scale_dialog() {
  gui::load_dialog(dialog_scale);
  gui::put_real(dialog_scale, 1308, m3.scale_x, "(f4.2)");
  gui::put_real(dialog_scale, 1309, m3.scale_y, "(f4.2)");
  gui::put_real(dialog_scale, 1310, m3.scale_z, "(f4.2)");
  if (gui::show_dialog(dialog_scale, gui::show_mode::modal) == 1) {
    // A field outside 0.2..5.0 reads as no value (the fields' range).
    const std::optional<double> x = gui::get_real(dialog_scale, 1308), y = gui::get_real(dialog_scale, 1309),
                                z = gui::get_real(dialog_scale, 1310);
    auto ok = [](const std::optional<double>& v) { return v && *v >= 0.2 && *v <= 5.0; };
    if (!ok(x) || !ok(y) || !ok(z)) {
      error_message("Invalid value. Try again.");
    } else {
      m3.scale_x = static_cast<float>(*x);
      m3.scale_y = static_cast<float>(*y);
      m3.scale_z = static_cast<float>(*z);
      model3d_buildmodel();
      model3d_showmodel();
    }
  }
  gui::unload_dialog(dialog_scale);
}

// Works on the material or the edge colour in m3 through the reference. A cancelled choice changes
// nothing; otherwise the rebuild is needed because the material's colour is handed to the scene at
// the end of model3d_buildmodel.
void choose_colour(draw::rgb& c) {
  const std::optional<int> chosen = gui::choose_colour(c);
  if (!chosen) return;
  c = *chosen;
  model3d_buildmodel();
  model3d_showmodel();
}

void info_dialog() {
  const scene3d::counts_rec n = scene3d::counts();
  gui::load_dialog(dialog_info);
  gui::put_integer(dialog_info, 1246, n.vertices);
  gui::put_integer(dialog_info, 1261, n.facets);
  gui::put_integer(dialog_info, 1312, n.vertex_capacity);
  gui::put_integer(dialog_info, 1313, n.facet_capacity);
  gui::show_dialog(dialog_info, gui::show_mode::modal);
  gui::unload_dialog(dialog_info);
}

// Undoes what model3d_main set up. The timer is stopped and the surface released before the plot
// is drawn again, and m3.surface is emptied so that the next opening asks for a new one.
void closing() {
  gui::hide_dialog(dialog_observer);
  gui::hide_dialog(dialog_light);
  gui::timer_stop(model3d_timer);
  if (m3.surface) gl::release(m3.surface);
  m3.surface = {};
  m3.dragging = 0;
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::enable_messages(gui::msg_kind::mouse_up, false);
  gui::set_menu(0, menu_main);
  // The plot mode was left untouched while the model was open, so it tells which 2D or 3D plot to
  // restore. A mode not named here gets the main menu and a redraw without a mode call.
  const std::string_view mode = g.plot_mode.trimmed();
  if (mode == "multi") {
    set_mode_multi();
    gui::set_toolbars(0, {toolbar_multi, toolbar_navigation});
  } else if (mode == "graph2dcontour" || mode == "graph_2dcontour") {
    set_mode_graph2dcontour();
  } else if (mode == "graph3d") {
    set_mode_graph3d();
  } else if (mode == "graph3dsurf") {
    set_mode_graph3dsurf();
  }
  menulistfileupdate();
  plot_redraw();
}

// One command of menu 30002; true when it closes the window.
bool model_command(int cmd) {
  switch (cmd) {
    case 40032: m3d_saveasfile(); break;
    case 40039: m3d_printmodel(); break;
    case 40036: break;
    case 40041: return true;
    case 40050: case 40051: case 40052: case 40053: case 40054: case 40055:
      // The command number becomes the method by subtraction, for example 40052 gives 2.
      check_render(cmd - 40050);
      model3d_showmodel();
      break;
    case 40047:
      gui::show_dialog(dialog_observer, gui::show_mode::modeless);
      model3d_obscalcpos();
      model3d_obscontrolupdate();
      break;
    case 40046:
      gui::show_dialog(dialog_light, gui::show_mode::modeless);
      model3d_litcalcpos();
      model3d_litcontrolupdate();
      break;
    case 40062: scale_dialog(); break;
    // Smoothing works on matrix_z in place, so choosing the command again smooths the already
    // smoothed matrix. The vertices are copies of the heights and have to be rebuilt afterwards.
    case 40061:
      model3d_smooth();
      model3d_buildmodel();
      model3d_showmodel();
      break;
    case 40063: choose_colour(m3.material_colour); break;
    case 40048: choose_colour(m3.edge_colour); break;
    case 40040: case 40060: case 40071:
      // Three speeds of 5, 2 and 1 degrees per timer tick; at 5 a full turn takes 72 ticks.
      // Choosing a speed also makes the direction positive again.
      m3.spin_step = cmd == 40040 ? 5.0f : cmd == 40060 ? 2.0f : 1.0f;
      gui::timer_start(model3d_timer, 30, true);
      break;
    // The two direction commands set the sign through the absolute value, so repeating one has no
    // further effect. They do not start the timer.
    case 40073: m3.spin_step = std::abs(m3.spin_step); break;
    case 40074: m3.spin_step = -std::abs(m3.spin_step); break;
    case 40059: gui::timer_stop(model3d_timer); break;
    case 40065: start_program(g.browser_program.view(), g.home_page_address.trimmed(), false, "browser_program"); break;
    case 40078: info_dialog(); break;
    case 40066: about(); break;
    default: break;
  }
  return false;
}

void drag_step(double x, double y) {
  root_units();
  const float ux = g.gr_units[2] - g.gr_units[0], uy = g.gr_units[3] - g.gr_units[1];
  // A drag over the full width or height of the plot units is 180 degrees. Moving right by a tenth
  // of the width lowers the rotation by 18 degrees.
  const float drot = (m3.drag_gx - static_cast<float>(x)) * 180.0f / ux;
  const float delev = (m3.drag_gy - static_cast<float>(y)) * 180.0f / uy;
  // The last point is moved on at each step, so the next message adds just its own small movement.
  m3.drag_gx = static_cast<float>(x);
  m3.drag_gy = static_cast<float>(y);
  m3.obs_rotation += drot;
  m3.obs_elevation += delev;
  while (m3.obs_rotation > 180) m3.obs_rotation -= 360;
  while (m3.obs_rotation < -180) m3.obs_rotation += 360;
  // At exactly 90 degrees the cosine is zero, the eye stands on the vertical axis and rotation no
  // longer moves it. Stopping at 89.9 on either side keeps a usable direction.
  if (m3.obs_elevation >= 90) m3.obs_elevation = 89.9f;
  if (m3.obs_elevation <= -90) m3.obs_elevation = -89.9f;
  gui::put_bar(dialog_observer, 1265, static_cast<int>(m3.obs_rotation));
  gui::put_bar(dialog_observer, 1263, static_cast<int>(m3.obs_elevation));
  observer_changed();
}

// Bars deliver whole numbers, so touching a bar drops any fraction that a drag had left in that
// value. An unknown bar returns before anything is recalculated or drawn.
void trackbar_step(int dlg, int bar) {
  const float v = static_cast<float>(gui::get_bar(dlg, bar));
  if (dlg == dialog_observer) {
    switch (bar) {
      case 1262: m3.obs_distance = v; break;
      case 1263: m3.obs_elevation = std::clamp(v, -89.9f, 89.9f); break;
      case 1265: m3.obs_rotation = v; break;
      default: return;
    }
    observer_changed();
  } else if (dlg == dialog_light) {
    switch (bar) {
      case 1258: m3.light_elevation = v; break;
      case 1259: m3.light_rotation = v; break;
      default: return;
    }
    light_changed();
  }
}

void animation_step() {
  m3.obs_rotation += m3.spin_step;
  // The turn restarts one step past the opposite end.
  if (m3.obs_rotation > 180) m3.obs_rotation = m3.spin_step - 180;
  // The same for a negative step: with -5, a rotation of -183 restarts at 175.
  if (m3.obs_rotation < -180) m3.obs_rotation = m3.spin_step + 180;
  gui::put_bar(dialog_observer, 1265, static_cast<int>(m3.obs_rotation));
  observer_changed();
}

// One message of the model window's loop; true when it closes the window.
bool model_message(const gui::msg& msg) {
  using gui::msg_kind;
  switch (msg.kind) {
    case msg_kind::command: return model_command(msg.v1);
    case msg_kind::button:
      // The dialogs are hidden rather than unloaded, since the update routines go on writing to
      // them and the menu commands show them again.
      if ((msg.v1 == 2 || msg.v1 == 1257) && (msg.source == dialog_observer || msg.source == dialog_light))
        gui::hide_dialog(msg.source);
      break;
    case msg_kind::mouse_down:
      if (msg.source != 0 || msg.field != 0) break;
      // Button 1 starts a drag, and mouse_up messages are switched on just for its duration.
      // Buttons 4 and 5 move the observer one unit out or in, kept within 2 to 30.
      if (msg.v1 == 1) {
        root_units();
        gui::enable_messages(msg_kind::mouse_up, true);
        m3.dragging = 1;
        m3.drag_gx = static_cast<float>(msg.x);
        m3.drag_gy = static_cast<float>(msg.y);
      } else if (msg.v1 == 4) {
        m3.obs_distance = std::min(m3.obs_distance + 1, 30.0f);
        distance_update();
      } else if (msg.v1 == 5) {
        m3.obs_distance = std::max(m3.obs_distance - 1, 2.0f);
        distance_update();
      }
      break;
    case msg_kind::mouse_up:
      gui::enable_messages(msg_kind::mouse_up, false);
      m3.dragging = 0;
      break;
    case msg_kind::mouse_move:
      // Mouse movement counts only during a drag that began on the main window, and only over the
      // main window itself.
      if (m3.dragging == 1 && msg.source == 0 && msg.field == 0) drag_step(msg.x, msg.y);
      break;
    case msg_kind::expose:
      if (msg.source != 0) break;
      model3d_showmodel();
      model3d_obscontrolupdate();
      model3d_litcontrolupdate();
      break;
    case msg_kind::resize:
      if (msg.source == 0) model3d_showmodel();
      break;
    // A close request from the main window ends the loop; one from a control dialog is ignored
    // here.
    case msg_kind::close_request: return msg.source == 0;
    case msg_kind::field_changed:
      // A change is acted on when both values name the same field; a message with two different
      // fields is left alone.
      if ((msg.source == dialog_observer || msg.source == dialog_light) && msg.v1 == msg.v2) trackbar_step(msg.source, msg.v1);
      break;
    case msg_kind::timer:
      if (msg.v1 == model3d_timer) animation_step();
      break;
    default: break;
  }
  return false;
}

// The scene rendered into the open hard copy from the current observer and
// light, with the stamp.
void render_into_hardcopy(hardcopy::driver d, const std::string& name) {
  // The scene built earlier is used again, so model3d_buildmodel must have run. If the hard copy
  // cannot be opened, the reason is shown and nothing has to be cancelled.
  if (!hardcopy::begin(d, name)) {
    error_message(hardcopy::message());
    return;
  }
  scene3d::light(m3.light_pos[0], m3.light_pos[1], m3.light_pos[2]);
  scene3d::eye(m3.obs_pos[0], m3.obs_pos[1], m3.obs_pos[2]);
  if (!scene3d::show_hardcopy(static_cast<scene3d::render_method>(m3.render_method))) {
    // The reason is copied before cancel, so the message shown is that of the failed rendering
    // whatever cancel does.
    const std::string why = scene3d::error();
    hardcopy::cancel();
    error_message(why);
    return;
  }
  // The stamp goes on after the scene and before end, while the hard copy is still open for
  // drawing.
  plot_stamp();
  if (!hardcopy::end()) error_message(hardcopy::message());
  root_units();
}

}  // namespace

// ==== THE MODEL WINDOW ====

void model3d_main() {
  // The surface is asked for before menu, toolbars or state are touched, so a failure can return
  // with the main window as it was.
  if (!m3.surface) m3.surface = gl::in_window(0);
  if (!m3.surface) {
    error_message("The 3D model needs OpenGL, which cannot be had here: " + gl::error());
    return;
  }
  gui::set_menu(0, menu_model3d);
  gui::set_toolbars(0, {});
  gui::status_text(0, 5, "Model 3D");
  gui::command_enable(40051, false);
  gui::command_enable(40055, false);
  // The trackbars report through field_changed, so without this the control dialogs would not move
  // the model. closing switches it off again.
  gui::enable_messages(gui::msg_kind::field_changed, true);

  root_units();
  const draw::rgb grey = draw::colour_of(192, 192, 192);
  draw::palette(0, grey);
  draw::clear();
  scene3d::background(grey);

  check_render(4);
  // View, light and scale start from these values at each opening, whatever the last session left.
  // The two colours are not reset and carry over.
  m3.light_elevation = 45, m3.light_rotation = 0, m3.light_distance = 12;
  m3.obs_elevation = 22.5f, m3.obs_rotation = -45, m3.obs_distance = 20;
  m3.scale_x = m3.scale_y = m3.scale_z = 1;
  m3.dragging = 0;

  const std::string name(g.program_name.trimmed());
  gui::load_dialog(dialog_observer);
  gui::dialog_title(dialog_observer, name + " 3D Obs. Control");
  gui::load_dialog(dialog_light);
  gui::dialog_title(dialog_light, name + " 3D Light Control");

  model3d_obscalcpos();
  model3d_litcalcpos();
  // The two track arrays differ in order: the observer's starts with rotation, the light's with
  // elevation. The casts cut the fraction, so elevation 22.5 sets the bar to 22.
  m3.obs_track = {static_cast<int>(m3.obs_rotation), static_cast<int>(m3.obs_elevation), static_cast<int>(m3.obs_distance)};
  m3.light_track = {static_cast<int>(m3.light_elevation), static_cast<int>(m3.light_rotation), static_cast<int>(m3.light_distance)};
  gui::put_bar(dialog_observer, 1265, m3.obs_track[0]);
  gui::put_bar(dialog_observer, 1262, m3.obs_track[2]);
  gui::put_bar(dialog_observer, 1263, m3.obs_track[1]);
  gui::put_bar(dialog_light, 1258, m3.light_track[0]);
  gui::put_bar(dialog_light, 1259, m3.light_track[1]);
  model3d_obscontrolupdate();
  model3d_litcontrolupdate();

  // The matrix is smoothed once before the first build, so the surface shown at opening is already
  // smoothed.
  model3d_smooth();
  model3d_buildmodel();
  model3d_showmodel();

  while (!model_message(gui::wait_message())) {
  }
  closing();
}

// ==== BUILDING THE MODEL ====

void model3d_smooth() {
  const int nx = static_cast<int>(g.matrix_x.size()), ny = static_cast<int>(g.matrix_y.size());
  // The matrix must hold nx values for each of the ny profiles; a shorter or empty one is left
  // unchanged.
  if (nx < 1 || ny < 1 || g.matrix_z.size() < static_cast<std::size_t>(nx) * ny) return;
  // The X index runs fastest, so a profile is a contiguous run of nx values and can be smoothed
  // where it lies. In the other direction values are nx apart and go through a copy in row.
  for (int j = 0; j < ny; ++j) smooth_convolution(g.matrix_z.data() + static_cast<std::size_t>(j) * nx, nx);
  std::vector<float> row(ny);
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) row[j] = g.matrix_z[i + static_cast<std::size_t>(nx) * j];
    smooth_convolution(row.data(), ny);
    for (int j = 0; j < ny; ++j) g.matrix_z[i + static_cast<std::size_t>(nx) * j] = row[j];
  }
}

// The rod is a thin core of radius 0.005 with five discs of radius 0.025, at both ends, both
// quarters and the middle, where the five axis labels stand. For length 3 they lie at -1.5, -0.75,
// 0, 0.75 and 1.5. The two discs on the positive side are traced outwards and then 0.005 back,
// which keeps them inside the length.
std::array<std::array<float, 20>, 2> axis_rod_profile(float l) {
  const float h = l / 2, q = l / 4;
  return {{{0, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0.005f, 0.005f, 0.025f,
            0.025f, 0.005f, 0.005f, 0.025f, 0.025f, 0},
           {-h, -h, -h + 0.005f, -h + 0.005f, -q, -q, -q + 0.005f, -q + 0.005f, -0.0025f, -0.0025f, 0.0025f, 0.0025f, q, q,
            q - 0.005f, q - 0.005f, h, h, h - 0.005f, h - 0.005f}}};
}

void model3d_buildmodel() {
  const int nx = static_cast<int>(g.matrix_x.size()), ny = static_cast<int>(g.matrix_y.size());
  const std::size_t nv = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  if (nx < 2 || ny < 2 || g.matrix_z.size() < nv) return;   // prep_zmatrix guarantees 10 x 4
  m3.vert_x.assign(nv, 0.0f);
  m3.vert_y.assign(nv, 0.0f);
  m3.vert_z.assign(nv, 0.0f);
  const auto [lo, hi] = std::minmax_element(g.matrix_z.begin(), g.matrix_z.begin() + static_cast<std::ptrdiff_t>(nv));
  const float zmin = *lo, zmax = *hi;
  // With scale factors of 1 the surface is 3 wide, 2 deep and 2.5 high.
  const float lx = 3 * m3.scale_x, lz = 2 * m3.scale_z, height = 2.5f * m3.scale_y;
  // The model is lowered by a third of its height, so at scale 1 the surface runs from about -0.83
  // to 1.67 and turns about a point inside it.
  m3.floor_offset = height / 3;
  const float fo = m3.floor_offset;
  const float dx = lx / static_cast<float>(nx - 1), dz = lz / static_cast<float>(ny - 1);
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      m3.vert_x[k] = -lx / 2 + static_cast<float>(i) * dx;
      // A flat matrix has no height scale: it lies on the floor.
      m3.vert_y[k] = zmax > zmin ? (g.matrix_z[k] - zmin) * height / (zmax - zmin) - fo : -fo;
      m3.vert_z[k] = -m3.scale_z + static_cast<float>(j) * dz;
    }
  // The scene gets room for three times the surface's vertices, with 50000 as the least: 10 x 4
  // points get 50000, 100 x 200 points get 60000.
  const int vcap = std::max(3 * static_cast<int>(nv), 50000);
  scene3d::reset(vcap, 3 * vcap, 30);
  scene3d::vertices(m3.vert_x, m3.vert_y, m3.vert_z);
  scene3d::edge_colour(m3.edge_colour);
  scene3d::use_material(1);
  for (int j = 1; j <= ny - 1; ++j)
    for (int i = 1; i <= nx - 1; ++i) {
      // Vertex numbers start at 1 and run along X first. With nx = 10, the cell i = 1, j = 2 has
      // corners 11, 12, 22, 21, and the first is repeated to close the outline.
      const int k = (j - 1) * nx + i;
      scene3d::facet({k, k + 1, k + 1 + nx, k + nx, k});
    }

  const std::array<std::array<float, 20>, 2> rod_x = axis_rod_profile(lx), rod_z = axis_rod_profile(lz);
  const float sz = m3.scale_z;
  // X axis rod and its labels.
  scene3d::identity();
  scene3d::use_material(6);
  scene3d::rotate(-90, 3);
  scene3d::translate(fo, 0, 1.1f * sz);
  scene3d::revolve(rod_x[0], rod_x[1], 8);
  scene3d::use_material(6);
  scene3d::text_font(102);
  scene3d::text_justify(1);
  constexpr float xsteps[5] = {-10, -5, 0, 5, 10};
  for (int m = 0; m < 5; ++m) {
    scene3d::identity();
    scene3d::rotate(-90, 1);
    scene3d::scale(0.05, 0.12, 0.08);
    // The shift is multiplied by the scale before it, so -10 * 0.05 puts the first label at half
    // of lx to the left, -10.41667 * 0.12 is 1.25 depths in front, and -12.5 * 0.08 is floor
    // level. A changed text scale needs changed factors here.
    scene3d::translate(lx * xsteps[m], -10.41667f * sz, -12.5f * fo);
    const float p = 0.25f * static_cast<float>(m);
    // The end labels take the stored limits directly, without rounding from the interpolation. A
    // range of 10 to 90 gives 10, 30, 50, 70, 90.
    const float v = m == 0 ? g.matrix_x.front() : m == 4 ? g.matrix_x.back() : g.matrix_x.front() + p * (g.matrix_x.back() - g.matrix_x.front());
    scene3d::text(f201(v));
  }
  scene3d::identity();
  scene3d::rotate(-90, 1);
  scene3d::scale(0.08, 0.15, 0.1);
  scene3d::translate(0, -9.33333f * sz, -10 * fo);
  scene3d::text(g.xaxis_label.trimmed());

  // Z axis rod and its labels.
  scene3d::identity();
  scene3d::use_material(6);
  scene3d::rotate(90, 1);
  // 1.65 times scale_x is 1.1 times half the width, so this rod stands as far outside the surface
  // as the X rod does.
  scene3d::translate(-1.65f * m3.scale_x, 0, fo);
  scene3d::revolve(rod_z[0], rod_z[1], 8);
  scene3d::use_material(6);
  scene3d::text_font(102);
  scene3d::text_justify(2);
  constexpr float zsteps[5] = {-8.33333f, -4.16667f, 0, 4.16667f, 8.33333f};
  const int n = ny;
  // Profile numbers starting at 1, from the front of the model to the back: 20 profiles give 20,
  // 15, 10, 5, 1. The quarter needs at least 4 rows.
  const int which[5] = {n, 3 * n / 4, n / 2, n / 4, 1};
  for (int m = 0; m < 5; ++m) {
    scene3d::identity();
    scene3d::rotate(-90, 1);
    scene3d::scale(0.05, 0.12, 0.08);
    scene3d::translate(-11.2f * lx, sz * zsteps[m], -12.5f * fo);
    const bool middle = m >= 1 && m <= 3;
    // With fewer than five loaded profiles just the two end labels are written.
    scene3d::text(middle && g.number_of_profiles < 5 ? std::string() : f201(g.matrix_y[which[m] - 1]));
  }
  scene3d::text_font(102);
  scene3d::text_justify(1);
  scene3d::identity();
  scene3d::rotate(-90, 1);
  scene3d::rotate(-90, 3);
  scene3d::scale(0.08, 0.15, 0.1);
  scene3d::translate(0, 0, 0);
  scene3d::translate(0, -4.66667f * lx, -10 * fo);
  scene3d::text(g.matrix_ylabel.trimmed());

  // Number 1 is the material used for the surface facets, number 6 the one for rods and texts,
  // which are black whatever colour the user picks.
  scene3d::material(1, m3.material_colour);
  scene3d::material(6, draw::colour_of(0, 0, 0));
}

// ==== OBSERVER, LIGHT AND RENDERING ====

void model3d_obscalcpos() {
  // Elevation is measured from the floor plane and rotation from +Z towards +X. The opening view
  // of 22.5, -45 and 20 gives about (-13.07, 7.65, 13.07).
  const float e = m3.obs_elevation * deg, r = m3.obs_rotation * deg, d = m3.obs_distance;
  m3.obs_pos = {d * std::cos(e) * std::sin(r), d * std::sin(e), d * std::cos(e) * std::cos(r)};
}
void model3d_litcalcpos() {
  const float e = m3.light_elevation * deg, r = m3.light_rotation * deg, d = m3.light_distance;
  m3.light_pos = {d * std::cos(e) * std::sin(r), d * std::sin(e), d * std::cos(e) * std::cos(r)};
}

void model3d_obscontrolupdate() {
  gui::put_text(dialog_observer, 1268, f82(m3.obs_pos[0]));
  gui::put_text(dialog_observer, 1269, f82(m3.obs_pos[1]));
  gui::put_text(dialog_observer, 1270, f82(m3.obs_pos[2]));
  gui::status_text(0, 3, " Rotation : " + f82(m3.obs_rotation));
  gui::status_text(0, 4, " Elevation : " + f82(m3.obs_elevation));
  control_picture(m3.obs_picture, dialog_observer, 1311, m3.obs_elevation, m3.obs_rotation, draw::colour_of(194, 162, 156),
                  draw::colour_of(255, 50, 50));
}
void model3d_litcontrolupdate() {
  gui::put_text(dialog_light, 1271, f82(m3.light_pos[0]));
  gui::put_text(dialog_light, 1272, f82(m3.light_pos[1]));
  gui::put_text(dialog_light, 1293, f82(m3.light_pos[2]));
  control_picture(m3.light_picture, dialog_light, 1045, m3.light_elevation, m3.light_rotation, draw::colour_of(100, 162, 80),
                  draw::colour_of(220, 220, 220));
}

// Draws from the stored positions and does not recalculate them. A missing surface is asked for
// again, and if there is still none the drawing is skipped.
void model3d_showmodel() {
  scene3d::edge_colour(m3.edge_colour);
  if (!m3.surface) m3.surface = gl::in_window(0);
  scene3d::light(m3.light_pos[0], m3.light_pos[1], m3.light_pos[2]);
  scene3d::eye(m3.obs_pos[0], m3.obs_pos[1], m3.obs_pos[2]);
  if (m3.surface) scene3d::show(m3.surface, static_cast<scene3d::render_method>(m3.render_method));
}

// ==== PRINTING AND EXPORT ====

void m3d_printmodel() {
  const std::string_view os = g.os_name.trimmed();
  hardcopy::driver d;
  std::optional<std::string> name;
  if (os == "UNIX") {
    d = hardcopy::driver::postscript;
    name = hardcopy::options_dialog(d, "filename.ps");   // a blank name: "Incorrect Filename"
  } else if (os == "WIND") {
    d = hardcopy::driver::printer;
    name = hardcopy::options_dialog(d);
  } else {
    error_message("Error detecting the Operating System");
    return;
  }
  // No name means the options dialog gave nothing to print to, so nothing is opened.
  if (!name) return;
  render_into_hardcopy(d, *name);
}

void m3d_saveasfile() {
  constexpr int dlg = 122;
  gui::load_dialog(dlg);
  if (g.os_name.trimmed() == "UNIX") gui::put_state(dlg, 1285, gui::field_state::disabled);
  if (gui::show_dialog(dlg, gui::show_mode::modal) != 1) {
    gui::unload_dialog(dlg);
    return;
  }
  constexpr int buttons[6] = {1020, 1021, 1022, 1023, 1024, 1285};
  // The choice has to be read while the dialog is still loaded.
  const int chosen = gui::get_radio(dlg, 1020);
  gui::unload_dialog(dlg);
  const int* at = std::find(std::begin(buttons), std::end(buttons), chosen);
  if (at == std::end(buttons)) return;
  // The place in the button list gives a format from 1 to 6, which also picks the driver: button
  // 1022 gives 3, the bitmap. Both lists must stay in the same order.
  m3.export_format = static_cast<int>(at - buttons) + 1;
  constexpr hardcopy::driver drivers[6] = {hardcopy::driver::postscript, hardcopy::driver::svg, hardcopy::driver::bitmap,
                                           hardcopy::driver::dxf,        hardcopy::driver::cgm, hardcopy::driver::metafile};
  const hardcopy::driver d = drivers[m3.export_format - 1];
  if (m3.export_format >= 4) {
    // No writer of these here: the kit's refusal, before any file is asked for.
    if (!hardcopy::begin(d, "filename")) error_message(hardcopy::message());
    else hardcopy::cancel();
    return;
  }
  const std::optional<std::string> name = hardcopy::options_dialog(d, "filename");
  if (!name) return;
  render_into_hardcopy(d, *name);
}

}  // namespace vexmira2006
