// Answers viewer_oracle.py on stdin, one request a line:
//   ops SYMBOL                  the group's operators, one a line, then "end"
//   equiv X Y Z SYMBOL          n_eq and the equivalent positions, then "end"
//   cell A B C AL BE GA         M by rows and V
//   elements                    the 86 rows' first forms, one a line, then "end"
//   quat ...                    see below
//   hull N, then N lines X Y Z  "error MESSAGE", or the faces (three input
//                               indices each), "edges E D" (hull edges, drawn ones), "end"
//   scene ... / frame PATH      an off-screen render of a scene, see below
//   polys LABEL                 per centre: "centre X Y Z", its vertices, then "end"
//   mag lattice L | mag k X Y Z | mag symm TEXT | mag msym TEXT | mag atom LABEL
//     SYM X Y Z | mag skp IK IM RX RY RZ IX IY IZ PHASE | mag push: a magnetic
//     phase (defined at the first push) and atoms; mlist: the moment list, then "end"
//   shell size W H | shell mode N | shell down X Y | shell move X Y | shell up X Y |
//     shell report | shell run: the program itself on the scripted model, its
//     drawing field W x H, the mouse on it (mode N: the N-th of the rotate,
//     zoom and pan buttons); each report prints "view Q", "rot M" (16), "zoom Z"
//     and "pan X Y"; run plays them and ends the program
// Answers are plain numbers; "%.9g" keeps single precision exact.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "kit/gl/gl.h"
#include "kit/gui/script.h"
#include "viewer/glimor_atom_tree.h"
#include "viewer/glimor_atomic_table.h"
#include "viewer/glimor_bond_tree.h"
#include "viewer/glimor_chull3d.h"
#include "viewer/glimor_display.h"
#include "viewer/glimor_glatom.h"
#include "viewer/glimor_matom_tree.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_poly_tree.h"
#include "viewer/glimor_quaternion.h"
#include "viewer/glimor_trackball.h"
#include "viewer/wvistalon.h"

namespace {

using namespace glimor_quaternion;

void print(const float* v, int n) {
  for (int i = 0; i < n; ++i) std::printf("%s%.9g", i ? " " : "", double(v[i]));
  std::printf("\n");
}

std::string rest(std::istringstream& in) {
  std::string s;
  std::getline(in, s);
  const std::size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

space_group group_of(const std::string& symbol) {
  space_group g;
  set_spacegroup(symbol, g);
  if (symm_error) std::printf("error %s\n", std::string(symm_error_message.trimmed()).c_str());
  return g;
}

kit::gl::surface surface;

void ensure_surface(int w, int h) {
  if (surface) return;
  surface = kit::gl::offscreen(w, h);
  if (!surface || !kit::gl::make_current(surface)) {
    std::printf("error %s\n", kit::gl::error().c_str());
    std::exit(1);
  }
  glimor_display::current_screen_width = w;
  glimor_display::current_screen_height = h;
  glimor_display::current_surface = surface;
  glimor_display::display_init();
}

// The shell's steps, played by "shell run".
std::vector<std::function<void(kit::model::script&)>> shell_steps;

void shell_report() {
  print(wvistalon::view_quaternion.data(), 4);
  if (glimor_trackball::current_rot_matrix)
    print(glimor_trackball::current_rot_matrix->data(), 16);
  else
    std::printf("none\n");
  print(&glimor_display::current_zoomfactor, 1);
  std::printf("%d %d\n", glimor_display::current_centroffset[0], glimor_display::current_centroffset[1]);
}

void shell(std::istringstream& in) {
  namespace gui = kit::gui;
  std::string op;
  in >> op;
  int a = 0, b = 0;
  in >> a >> b;
  if (op == "size") {
    shell_steps.push_back([a, b](kit::model::script& s) { s.resize_field(101, 1001, a, b); });
  } else if (op == "mode") {
    shell_steps.push_back([a](kit::model::script& s) { s.radio(101, 1001 + a); });
  } else if (op == "down" || op == "move" || op == "up") {
    const gui::msg_kind k = op == "down" ? gui::msg_kind::mouse_down : op == "up" ? gui::msg_kind::mouse_up
                                                                                  : gui::msg_kind::mouse_move;
    shell_steps.push_back([k, a, b](kit::model::script& s) { s.mouse_field(101, 1001, k, k == gui::msg_kind::mouse_move ? 0 : 1, a, b); });
  } else if (op == "report") {
    shell_steps.push_back([](kit::model::script& s) { s.then(shell_report); });
  } else if (op == "run") {
    const std::filesystem::path scene = std::filesystem::temp_directory_path() / ("viewer_dump_" + std::to_string(::getpid()) + ".zvt");
    std::ofstream(scene) << "CELL 5 5 5 90 90 90\nATOM Fe1 Fe 0.5 0.5 0.5\n";
    {
      kit::model::script s;
      s.advance(2000);  // the start-up picture
      for (const auto& f : shell_steps) f(s);
      s.then([] { wvistalon::changed = false; }).command(40007);
      wvistalon::scene_file_name = scene.string();
      if (wvistalon::vistalon_program() != 0 || !s.done()) std::printf("error the program did not run its script\n");
    }
    std::filesystem::remove(scene);
    shell_steps.clear();
  }
}

}  // namespace

struct magnetic_input {
  std::string lattice = "P";
  std::vector<vec3f> k;
  std::vector<std::string> symm;
  std::vector<std::vector<std::string>> msym;
  bool defined = false;
  std::string label, symbol;
  vec3f x{};
  std::vector<glimor_matom_tree::component> skp;
};

int main() {
  std::string line;
  magnetic_input mag;
  quaternion view{1, 0, 0, 0};
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what;
    in >> what;
    if (what == "shell") {
      shell(in);
    } else if (what == "ops") {
      const space_group g = group_of(rest(in));
      for (int i = 0; i < g.multiplicity; ++i) std::printf("%s\n", std::string(g.op_texts[std::size_t(i)].trimmed()).c_str());
      std::printf("end\n");
    } else if (what == "equiv") {
      float x, y, z;
      in >> x >> y >> z;
      const space_group g = group_of(rest(in));
      glimor_glatom::gl_atom a;
      glimor_glatom::new_gl_atom("A", "C", {{x, y, z}}, 1, {1, 1, 1, 1}, g, a);
      std::printf("%d\n", a.n_eq);
      for (const vec3f& p : a.xf_eq) print(p.v.data(), 3);
      std::printf("end\n");
    } else if (what == "cell") {
      ensure_surface(64, 64);
      std::array<float, 3> l, ang;
      in >> l[0] >> l[1] >> l[2] >> ang[0] >> ang[1] >> ang[2];
      glimor_metrix::define_cell(l, ang);
      const glimor_metrix::gl_cell& c = *glimor_metrix::current_cell;
      for (int i = 1; i <= 3; ++i) {
        const float r[3] = {c.orth_matrix(i, 1), c.orth_matrix(i, 2), c.orth_matrix(i, 3)};
        print(r, 3);
      }
      for (int i = 1; i <= 3; ++i) {
        const float r[3] = {c.axes_matrix(i, 1), c.axes_matrix(i, 2), c.axes_matrix(i, 3)};
        print(r, 3);
      }
      print(&c.volume, 1);
    } else if (what == "elements") {
      for (const auto& r : glimor_atomic_table::element_rows()) std::printf("%s\n", r.form1);
      std::printf("end\n");
    } else if (what == "quat") {
      // quat from ANGLE AX AY AZ | mult 8 numbers | rot Q V | mat Q | back Q | hemi X Y W H | step P0 P1
      std::string op;
      in >> op;
      if (op == "from") {
        float a;
        vec3f v;
        in >> a >> v[0] >> v[1] >> v[2];
        print(q_from_rot(a, v).data(), 4);
      } else if (op == "mult") {
        quaternion p, q;
        for (float& e : p) in >> e;
        for (float& e : q) in >> e;
        print(q_mult_q(p, q).data(), 4);
      } else if (op == "rot") {
        quaternion q;
        vec3f v;
        for (float& e : q) in >> e;
        in >> v[0] >> v[1] >> v[2];
        print(q_rot_vect(q, v).v.data(), 3);
      } else if (op == "mat") {
        quaternion q;
        for (float& e : q) in >> e;
        std::array<float, 16> m;
        quat2mat(q, m);
        print(m.data(), 16);
      } else if (op == "back") {
        quaternion q;
        for (float& e : q) in >> e;
        float a;
        vec3f v;
        rot_from_q(q, a, v);
        const float out[4] = {a, v[0], v[1], v[2]};
        print(out, 4);
      } else if (op == "hemi") {
        int x, y, w, h;
        in >> x >> y >> w >> h;
        vec3f p;
        glimor_trackball::viewport2hemi(x, y, w, h, p);
        print(p.v.data(), 3);
      } else if (op == "step") {
        vec3f p0, p1;
        in >> p0[0] >> p0[1] >> p0[2] >> p1[0] >> p1[1] >> p1[2];
        quaternion dq;
        glimor_trackball::calc_rot_param(p0, p1, dq);
        print(dq.data(), 4);
      }
    } else if (what == "hull") {
      ensure_surface(64, 64);
      int n = 0;
      in >> n;
      std::vector<vec3f> pts(static_cast<std::size_t>(std::max(n, 0)));
      for (vec3f& p : pts) {
        std::getline(std::cin, line);
        std::istringstream pin(line);
        pin >> p[0] >> p[1] >> p[2];
      }
      const unsigned id = glGenLists(1);
      glNewList(id, GL_COMPILE);
      glimor_chull3d::construct_poly(pts, {1, 1, 1, 1}, 1, {0, 0, 0}, 1);
      glEndList();
      glDeleteLists(id, 1);
      if (glimor_chull3d::hull_error != 0) {
        std::printf("refused %s\n", std::string(glimor_chull3d::hull_message.trimmed()).c_str());
      } else {
        const glimor_chull3d::hull_face* f = glimor_chull3d::face_list;
        do {
          std::printf("%d %d %d\n", f->corners[0]->index, f->corners[1]->index, f->corners[2]->index);
          f = f->next;
        } while (f != glimor_chull3d::face_list);
        int edges = 0, drawn = 0;
        const glimor_chull3d::hull_edge* e = glimor_chull3d::edge_list;
        do {
          ++edges;
          drawn += glimor_chull3d::edge_is_drawn(*e) ? 1 : 0;
          e = e->next;
        } while (e != glimor_chull3d::edge_list);
        std::printf("edges %d %d\n", edges, drawn);
      }
      std::printf("end\n");
    } else if (what == "polys") {
      glimor_poly_tree::push_poly(rest(in), 0);
      if (glimor_poly_tree::current_node)
        for (const auto& p : glimor_poly_tree::current_node->poly)
          for (std::size_t j = 0; j < p.x_center.size(); ++j) {
            std::printf("centre %.9g %.9g %.9g\n", double(p.x_center[j][0]), double(p.x_center[j][1]),
                        double(p.x_center[j][2]));
            for (const vec3f& v : p.xf[j]) print(v.v.data(), 3);
          }
      std::printf("end\n");
    } else if (what == "mag") {
      std::string op;
      in >> op;
      if (op == "lattice") {
        in >> mag.lattice;
      } else if (op == "k") {
        vec3f k;
        in >> k[0] >> k[1] >> k[2];
        mag.k.push_back(k);
      } else if (op == "symm") {
        mag.symm.push_back(rest(in));
        mag.msym.emplace_back();
      } else if (op == "msym") {
        mag.msym.back().push_back(rest(in));
      } else if (op == "atom") {
        in >> mag.label >> mag.symbol >> mag.x[0] >> mag.x[1] >> mag.x[2];
        mag.skp.clear();
      } else if (op == "skp") {
        glimor_matom_tree::component c;
        float r[3], im[3];
        in >> c.ik >> c.im >> r[0] >> r[1] >> r[2] >> im[0] >> im[1] >> im[2] >> c.phase;
        for (int i = 0; i < 3; ++i) c.Sk[std::size_t(i)] = {r[i], im[i]};
        mag.skp.push_back(c);
      } else if (op == "push") {
        ensure_surface(64, 64);
        if (!mag.defined) {
          const int nm = mag.msym.empty() ? 0 : int(mag.msym.front().size());
          glimor_matom_tree::define_magnetic_phase(mag.lattice, mag.k, mag.symm, mag.msym, int(mag.k.size()),
                                                   int(mag.symm.size()), nm);
          mag.defined = true;
        }
        glimor_matom_tree::push_matom(mag.label, mag.symbol, mag.x, mag.skp, 1, 0, 0);
      } else if (op == "colour") {
        auto& c = mag.skp.back().color;
        in >> c[0] >> c[1] >> c[2] >> c[3];
      }
    } else if (what == "mlist") {
      std::ostringstream out;
      glimor_matom_tree::write_magnetic_moment_list(out);
      std::printf("%send\n", out.str().c_str());
    } else if (what == "bonds") {
      // bonds DMIN DMAX LABEL1 LABEL2: segment lengths of each pair, one
      // line per first end: x y z then the lengths.
      float dmin, dmax;
      std::string l1, l2;
      in >> dmin >> dmax >> l1 >> l2;
      std::vector<glimor_glatom::gl_atom> a1, a2;
      int f1 = 0, f2 = 0;
      glimor_atom_tree::search_atom_list_by_label(l1, f1, a1);
      glimor_atom_tree::search_atom_list_by_label(l2, f2, a2);
      std::vector<glimor_glbond::gl_bond> bonds;
      glimor_glbond::new_gl_bonds(a1, a2, dmin, dmax, bonds, 0);
      for (const auto& b : bonds)
        for (const auto& s : b.xf) {
          const vec3f d = glimor_metrix::f2c_r(vec3f{{s[3] - s[0], s[4] - s[1], s[5] - s[2]}});
          std::printf("%.9g %.9g %.9g %.9g\n", double(s[0]), double(s[1]), double(s[2]),
                      std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]));
        }
      std::printf("end\n");
    } else if (what == "scene") {
      // scene size W H | group SYMBOL | atom LABEL SYM X Y Z RADIUS R G B |
      // bond L1 L2 DMIN DMAX RADIUS | drag X0 Y0 X1 Y1 | pan DX DY | zoom Z |
      // specular R G B | axes off | lowres
      std::string op;
      in >> op;
      if (op == "size") {
        int w, h;
        in >> w >> h;
        ensure_surface(w, h);
      } else if (op == "cell") {
        std::array<float, 3> l, ang;
        in >> l[0] >> l[1] >> l[2] >> ang[0] >> ang[1] >> ang[2];
        glimor_metrix::define_cell(l, ang);
      } else if (op == "group") {
        glimor_metrix::define_spacegroup(rest(in));
      } else if (op == "box") {
        float b[6];
        for (float& e : b) in >> e;
        glimor_metrix::define_box(b[0], b[1], b[2], b[3], b[4], b[5]);
      } else if (op == "atom") {
        std::string label, sym;
        vec3f x;
        float r;
        glimor_glatom::rgba c{1, 1, 1, 1};
        in >> label >> sym >> x[0] >> x[1] >> x[2] >> r >> c[0] >> c[1] >> c[2];
        glimor_atom_tree::push_atom(label, sym, x, r, 0, &c);
      } else if (op == "bond") {
        std::string l1, l2;
        float dmin, dmax, r;
        in >> l1 >> l2 >> dmin >> dmax >> r;
        glimor_bond_tree::push_bond_by_label(l1, l2, dmin, dmax, r, 0);
      } else if (op == "drag") {
        int x0, y0, x1, y1;
        in >> x0 >> y0 >> x1 >> y1;
        glimor_trackball::drag_view(view, x0, y0, x1, y1, glimor_display::current_screen_width,
                                    glimor_display::current_screen_height);
      } else if (op == "pan") {
        in >> glimor_display::current_centroffset[0] >> glimor_display::current_centroffset[1];
      } else if (op == "zoom") {
        in >> glimor_display::current_zoomfactor;
      } else if (op == "specular") {
        in >> glimor_display::specular_color[0] >> glimor_display::specular_color[1] >> glimor_display::specular_color[2];
      } else if (op == "axes") {
        if (glimor_metrix::current_axes) glimor_metrix::current_axes->hidden = 1;
      } else if (op == "conn") {
        std::string s1, s2;
        float dmin, dmax;
        in >> s1 >> s2 >> dmin >> dmax;
        glimor_bond_tree::push_bond_by_symbol(s1, s2, dmin, dmax, 1, 0);
      } else if (op == "poly") {
        std::string label;
        std::array<float, 4> c{};
        in >> label >> c[0] >> c[1] >> c[2] >> c[3];
        glimor_poly_tree::push_poly(label, 0, &c, 0);
      } else if (op == "lowres") {
        glimor_objects_definition::switch_lowres_objects();
      }
    } else if (what == "frame") {
      // frame PATH: the frame's pixels (rows from the top, RGBA) into PATH;
      // prints the view matrix used.
      const std::string path = rest(in);
      glimor_display::display();
      const std::vector<std::uint8_t> px = kit::gl::read_rgba(surface);
      FILE* f = std::fopen(path.c_str(), "wb");
      if (!f || std::fwrite(px.data(), 1, px.size(), f) != px.size()) {
        std::printf("error cannot write %s\n", path.c_str());
        return 1;
      }
      std::fclose(f);
      print(glimor_trackball::current_rot_matrix->data(), 16);
    } else if (!what.empty()) {
      std::printf("error unknown request %s\n", what.c_str());
    }
    std::fflush(stdout);
  }
  return 0;
}
