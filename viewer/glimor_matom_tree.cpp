/*
 * Keeps the magnetic phase and the list of magnetic atoms, and turns their complex components into
 * arrows and listings. push_matom applies the centrings and symmetry operators once and stores,
 * for each equivalent position, the place and the transformed components. moment_at then adds the
 * phase of a cell translation and gives the real moment; construct_matom_dlist and
 * write_magnetic_moment_list both use it, so picture and listing agree. The phase must be defined
 * before an atom is pushed. Each atom has a display list of its own, and draw_matoms calls one
 * main list.
 */
#include "viewer/glimor_matom_tree.h"

#include <GL/gl.h>

#include <cmath>
#include <numbers>

#include "base/fortran_format.h"
#include "numerics/math_gen.h"  // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "viewer/glimor_geometry.h"
#include "viewer/glimor_metrix.h"
#include "viewer/glimor_objects_definition.h"
#include "viewer/glimor_scene_list.h"

namespace glimor_matom_tree {

namespace {

constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;

int nk() { return current_k_list ? static_cast<int>(current_k_list->size()) : 0; }
int nsym() { return current_xsym_list ? static_cast<int>(current_xsym_list->size()) : 0; }
// The first row speaks for all, since define_magnetic_phase gives every row the same length.
int nmsym() {
  return current_msym_list && !current_msym_list->empty() ? static_cast<int>(current_msym_list->front().size()) : 0;
}
// Components number their k vector and operator set from 1, so 0 is as unknown as a number beyond
// the end.
bool k_known(int ik) { return ik >= 1 && ik <= nk(); }
bool m_known(int im) { return im >= 1 && im <= nmsym(); }

float dot(const vec3f& k, const vec3f& x) { return k[0] * x[0] + k[1] * x[1] + k[2] * x[2]; }

// The centring translations of the phase's lattice letter (P when the
// space-group builder refuses it).
std::vector<vec3f> centrings() {
  // Begins as a primitive lattice with the zero translation alone, which is returned when there is
  // no lattice letter or the builder fails.
  std::vector<vec3f> t{vec3f{}};
  if (!current_magnetic_lattice) return t;
  auto g = std::make_unique<space_group>();
  set_spacegroup(current_magnetic_lattice->view(), *g);
  if (symm_error || g->num_lattice < 1) return t;
  t.clear();
  for (int i = 0; i < g->num_lattice; ++i) t.push_back(g->lattice_vectors[static_cast<std::size_t>(i)]);
  return t;
}

struct box_range {
  int i0, i1, j0, j1, k0, k1;
};
box_range cells() {
  using namespace glimor_metrix;
  if (!current_box) init_box();
  const box_limits& b = *current_box;
  // One cell more on each side than the truncated limits: -0.3 to 1.2 gives cells -1 to 2. The
  // lower one is needed, as an atom at 0.9 moved by -1 lies at -0.1, inside the box. Callers drop
  // the surplus with in_limit.
  return {int(std::trunc(b[0])) - 1, int(std::trunc(b[1])) + 1, int(std::trunc(b[2])) - 1,
          int(std::trunc(b[3])) + 1, int(std::trunc(b[4])) - 1, int(std::trunc(b[5])) + 1};
}

// Without a cell the components are taken as Cartesian already.
vec3f to_cartesian(const vec3f& m) {
  return glimor_metrix::current_cell ? glimor_metrix::current_cell->axes_matrix * m : m;
}

void arrow(const vec3f& m, float scale, const rgba& colour) {
  // s holds the length and two angles in degrees. OpenGL applies the last transformation first:
  // the model is stretched along x, tilted about y, then turned about z.
  const vec3f s = glimor_geometry::cart2spher(to_cartesian(m));
  glPushMatrix();
  glRotatef(s[1], 0.0f, 0.0f, 1.0f);
  glRotatef(-s[2], 0.0f, 1.0f, 0.0f);
  // A moment of almost no length draws nothing; scaling by 0 would leave a matrix that cannot be
  // inverted.
  if (s[0] > 0.0001f) {
    // Only x is scaled, so a larger moment gives a longer arrow of the same thickness.
    glScalef(s[0] * scale, 1.0f, 1.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, colour.data());
    glCallList(glimor_objects_definition::moment_definition);
  }
  glPopMatrix();
}

// Takes atom n out of the list and frees its display list, but leaves the main list alone:
// pop_matom and empty_matom_list see to that afterwards.
bool unlink_matom(int n) {
  std::unique_ptr<gl_matom> gone = glimor_scene_list::unlink(matom_list_head, current_node, n);
  if (!gone) return false;
  glDeleteLists(gone->dlist, 1);
  return true;
}

}  // namespace

// ---- the magnetic phase ----

void define_magnetic_phase(std::string_view lattice, std::span<const vec3f> k, std::span<const std::string> xsym,
                           const std::vector<std::vector<std::string>>& msym, int nk_, int nsym_, int nmsym_) {
  erase_magnetic_phase();
  current_magnetic_lattice = text<1>(lattice.substr(0, 1));
  // The counts are held to what the spans contain, so the copies below cannot run past the end.
  nk_ = std::clamp(nk_, 0, static_cast<int>(k.size()));
  nsym_ = std::clamp(nsym_, 0, static_cast<int>(xsym.size()));
  current_k_list.emplace(k.begin(), k.begin() + nk_);
  current_xsym_list.emplace();
  for (int s = 0; s < nsym_; ++s) current_xsym_list->push_back(xsym[static_cast<std::size_t>(s)]);
  current_msym_list.emplace();
  for (int s = 0; s < nsym_; ++s) {
    std::vector<text<80>> row;
    for (int m = 0; m < nmsym_; ++m) {
      // A text that is not there becomes an empty one. With rows of equal length, a number that
      // passes m_known is a valid index in every row.
      const bool there = s < static_cast<int>(msym.size()) && m < static_cast<int>(msym[std::size_t(s)].size());
      row.push_back(there ? text<80>(msym[std::size_t(s)][std::size_t(m)]) : text<80>());
    }
    current_msym_list->push_back(std::move(row));
  }
}

// Atoms still in the list keep their stored components, but moment_at then finds no k vector and
// gives no moment for them.
void erase_magnetic_phase() {
  current_magnetic_lattice.reset();
  current_k_list.reset();
  current_xsym_list.reset();
  current_msym_list.reset();
}

void append_k_vector(const vec3f& k) {
  if (!current_k_list) current_k_list.emplace();
  current_k_list->push_back(k);
}

void modify_k_vector(int n, const vec3f& k) {
  // n counts from 1; a number outside the list is ignored.
  if (!current_k_list || n < 1 || n > nk()) return;
  (*current_k_list)[static_cast<std::size_t>(n - 1)] = k;
}

void erase_k_vector(int n) {
  if (!current_k_list || n < 1 || n > nk()) return;
  current_k_list->erase(current_k_list->begin() + (n - 1));
}

// ---- the magnetic atoms ----

void push_matom(std::string_view label, std::string_view symbol, const vec3f& xf, std::span<const component> moments,
                float scale, int plotting_status, int group) {
  auto node = std::make_unique<gl_matom>();
  // The list takes over the node in the call below, so this plain pointer is kept for filling it
  // in.
  gl_matom* a = node.get();
  // append stands first in the condition because it must run in any case; the arrow model is built
  // only if it is still 0.
  if (glimor_scene_list::append(matom_list_head, current_node, std::move(node)) &&
      glimor_objects_definition::moment_definition == 0)
    glimor_objects_definition::init_moment();
  a->label = label;
  a->symbol = symbol;
  a->xf = xf;
  a->group = group;
  a->plotting_status = plotting_status;
  a->scale = scale;
  // Needs a current OpenGL context, as does all drawing code here.
  a->dlist = glGenLists(1);
  for (const component& c : moments) {
    gl_moment m;
    m.ik = c.ik;
    m.im = c.im;
    m.Sk = c.Sk;
    m.phase = c.phase;
    m.color = c.color;
    a->moment.push_back(std::move(m));
  }
  const std::vector<vec3f> lattice = centrings();
  for (const vec3f& tl : lattice)
    for (int s = 0; s < nsym(); ++s) {
      mat3i r;
      vec3f t;
      read_xsym((*current_xsym_list)[static_cast<std::size_t>(s)].view(), 1, r, t);
      // An operator that does not read counts as the identity, so the atom still appears at its
      // own place.
      if (symm_error) r = mat3i::identity(), t = vec3f{};
      const vec3f y = applyso(sym_oper{r, t}, xf);
      const vec3f p = modulo_lat(y + tl);
      // The whole lattice shift from the operator's image to the stored place, centring included.
      // An image at x = 1.2 is stored at 0.2, so d is -1; with k = (0.5, 0, 0) the factor below is
      // exp(i pi) = -1 and the component changes sign.
      const vec3f d = p - y;
      a->xf_eq.push_back(p);
      for (gl_moment& q : a->moment) {
        std::array<cplx, 3> v{};
        if (k_known(q.ik) && m_known(q.im)) {
          mat3i mm;
          float pm = 0.0f;
          read_msymm((*current_msym_list)[static_cast<std::size_t>(s)][static_cast<std::size_t>(q.im - 1)].view(), mm, pm);
          const vec3f& k = (*current_k_list)[static_cast<std::size_t>(q.ik - 1)];
          const cplx f = std::exp(cplx(0.0f, -two_pi * pm)) * std::exp(cplx(0.0f, -two_pi * dot(k, d)));
          for (int i = 0; i < 3; ++i) {
            cplx sum = 0;
            // The matrix counts its rows and columns from 1. It is real, so it acts alike on the
            // real and imaginary parts.
            for (int j = 0; j < 3; ++j) sum += float(mm(i + 1, j + 1)) * q.Sk[static_cast<std::size_t>(j)];
            v[static_cast<std::size_t>(i)] = sum * f;
          }
        }
        // Pushed even when the k vector or operator set is unknown, as zeros, so that Skj_eq[j]
        // always belongs to xf_eq[j].
        q.Skj_eq.push_back(v);
      }
    }
  // The atom's own list is compiled first, then the main list that draw_matoms calls.
  construct_matom_dlist(*a);
  create_main_matom_list();
}

std::optional<vec3f> moment_at(const gl_matom& atom, std::size_t q, std::size_t j, const vec3i& r) {
  const gl_moment& c = atom.moment[q];
  // No value is different from a zero moment: the drawing skips it and the listing says which
  // number is unknown. q itself is not checked and must be a valid index.
  if (!k_known(c.ik) || !m_known(c.im) || j >= c.Skj_eq.size()) return std::nullopt;
  const vec3f& k = (*current_k_list)[static_cast<std::size_t>(c.ik - 1)];
  const vec3f rf{{float(r[0]), float(r[1]), float(r[2])}};
  // The moment is the real part of S exp(-2 pi i (k.r + phase)). With S = 2, k = (0.5, 0, 0) and
  // phase 0, cell (1, 0, 0) gives -2 and cell (2, 0, 0) gives 2 again.
  const cplx f = std::exp(cplx(0.0f, -two_pi * dot(k, rf))) * std::exp(cplx(0.0f, -two_pi * c.phase));
  vec3f m;
  // + 0: a zero component is +0, not -0 (the listing would show "-0.000").
  for (int i = 0; i < 3; ++i) m[static_cast<std::size_t>(i)] = (c.Skj_eq[j][static_cast<std::size_t>(i)] * f).real() + 0.0f;
  return m;
}

void construct_matom_dlist(gl_matom& node) {
  const box_range b = cells();
  // Compiling under the same number replaces the old contents, so a change of cell or box needs no
  // new list number.
  glNewList(node.dlist, GL_COMPILE);
  for (std::size_t j = 0; j < node.xf_eq.size(); ++j)
    for (int na = b.i0; na <= b.i1; ++na)
      for (int nb = b.j0; nb <= b.j1; ++nb)
        for (int nc = b.k0; nc <= b.k1; ++nc) {
          const vec3f p = node.xf_eq[j] + vec3f{{float(na), float(nb), float(nc)}};
          // Skipped before glPushMatrix, so every push still meets its pop.
          if (!glimor_metrix::in_limit(p)) continue;
          const vec3f c = glimor_metrix::f2c_r(p);
          glPushMatrix();
          glTranslatef(c[0], c[1], c[2]);
          vec3f sum{};
          bool any = false;
          for (std::size_t q = 0; q < node.moment.size(); ++q) {
            const std::optional<vec3f> m = moment_at(node, q, j, {{na, nb, nc}});
            if (!m) continue;
            // Without grouping each component has its own arrow; with it one arrow shows their
            // sum, in the first component's colour.
            if (node.group == 0)
              arrow(*m, node.scale, node.moment[q].color);
            else
              sum = sum + *m, any = true;
          }
          // any is true only after a component gave a moment, so front() exists.
          if (node.group != 0 && any) arrow(sum, node.scale, node.moment.front().color);
          glPopMatrix();
        }
  glEndList();
}

void create_main_matom_list() { glimor_scene_list::compile_main(matom_list_head, main_matom_list); }

void change_matoms_plotting_status(int status) {
  if (!matom_list_head) return;
  // The arrows stay as they are; only the main list has to be built again.
  for (gl_matom* p = matom_list_head.get(); p; p = p->next.get()) p->plotting_status = status;
  create_main_matom_list();
}

void update_all_matoms() {
  for (gl_matom* p = matom_list_head.get(); p; p = p->next.get()) construct_matom_dlist(*p);
}

void draw_matoms() {
  if (!main_matom_list) return;
  // Places and the range of cells are compiled into the lists, so either change makes them stale.
  // The flags are only read here, not cleared.
  if (glimor_metrix::cell_changed != 0 || glimor_metrix::box_changed != 0) update_all_matoms();
  glCallList(*main_matom_list);
}

void pop_matom(int n) {
  if (!unlink_matom(n)) return;
  glimor_scene_list::main_after_pop(matom_list_head, main_matom_list);
}

void empty_matom_list() {
  while (matom_list_head) unlink_matom(1);
  // Its node may be among those just freed, so the pointer must not outlive them.
  current_node = nullptr;
  glimor_scene_list::forget_main(main_matom_list);
}

int matom_count() { return glimor_scene_list::count(matom_list_head); }

// ---- the texts ----

void write_magnetic_structure(std::ostream& out) {
  using glimor_scene_list::name_field, glimor_scene_list::real_field;
  out << "{\n";
  // Lattice, k vectors and operators go before the atoms, because the reader fixes the phase at
  // the first MATOM line.
  if (current_magnetic_lattice) out << "LATTICE " << current_magnetic_lattice->view() << "\n";
  if (current_k_list)
    for (const vec3f& k : *current_k_list)
      out << "K " << real_field(k[0], 8, 4) << real_field(k[1], 8, 4) << real_field(k[2], 8, 4) << "\n";
  if (current_xsym_list && current_msym_list)
    for (std::size_t s = 0; s < current_xsym_list->size(); ++s) {
      out << "SYMM " << (*current_xsym_list)[s].view() << "\n";
      // The texts already begin with their keyword, as the reader stored them, so none is added.
      for (const text<80>& m : (*current_msym_list)[s]) out << m.view() << "\n";
    }
  for (gl_matom* p = matom_list_head.get(); p; p = p->next.get()) {
    out << "MATOM " << name_field(p->label.view(), 10) << p->symbol.view() << real_field(p->xf[0], 8, 4)
        << real_field(p->xf[1], 8, 4) << real_field(p->xf[2], 8, 4) << " SCALE " << real_field(p->scale, 5, 2)
        << (p->group != 0 ? " GROUP" : "      ") << (p->plotting_status != 0 ? " NODISPLAY" : "          ") << "\n";
    for (const gl_moment& m : p->moment) {
      std::string line = "SKP " + ffmt("(2I3)", m.ik, m.im);
      line.pop_back();  // ffmt's line end
      // Real parts, imaginary parts, then the phase: the order in which the reader takes an SKP
      // line.
      for (float v : {m.Sk[0].real(), m.Sk[1].real(), m.Sk[2].real(), m.Sk[0].imag(), m.Sk[1].imag(), m.Sk[2].imag(),
                      m.phase})
        line += real_field(v, 9, 3);
      line += " COLOR ";
      // Each component carries its own colour, since the MATOM line gives none.
      for (float v : m.color) line += real_field(v, 6, 3);
      out << line << "\n";
    }
  }
  out << "}\n";
}

void write_magnetic_moment_list(std::ostream& out) {
  if (!matom_list_head) {
    out << "No moments found\n";
    return;
  }
  if (current_magnetic_lattice) out << " Magnetic lattice type : " << current_magnetic_lattice->view() << "\n";
  out << " \n";
  if (current_k_list) {
    out << " Magnetic k-vectors :\n";
    for (const vec3f& k : *current_k_list) out << ffmt("(3F8.3)", k[0], k[1], k[2]);
  }
  out << " \n";
  if (current_xsym_list && current_msym_list) {
    out << " Symmetry operations :\n";
    for (std::size_t s = 0; s < current_xsym_list->size(); ++s) {
      out << "SYMM " << (*current_xsym_list)[s].view() << "\n";
      for (const text<80>& m : (*current_msym_list)[s]) out << m.view() << "\n";
    }
  }
  out << " \n";
  const box_range b = cells();
  for (gl_matom* p = matom_list_head.get(); p; p = p->next.get()) {
    out << "Atom : " << p->label.view() << p->symbol.view() << "\n" << std::string(84, '-') << "\n";
    out << "        x        y        z        Translation    k MSYM     m(a)     m(b)     m(c)     Mtot\n";
    for (std::size_t j = 0; j < p->xf_eq.size(); ++j) {
      out << ffmt("(3F9.3)", p->xf_eq[j][0], p->xf_eq[j][1], p->xf_eq[j][2]);
      for (int na = b.i0; na <= b.i1; ++na)
        for (int nb = b.j0; nb <= b.j1; ++nb)
          for (int nc = b.k0; nc <= b.k1; ++nc) {
            // The same test as in construct_matom_dlist, so the listing covers the positions that
            // are drawn.
            if (!glimor_metrix::in_limit(p->xf_eq[j] + vec3f{{float(na), float(nb), float(nc)}})) continue;
            std::string t = ffmt("(30X,A,I4,A,I4,A,I4,A)", "(", na, ",", nb, ",", nc, ")");
            // Takes off ffmt's line end, so that the padding to 110 characters comes before it.
            t.pop_back();
            t.resize(110, ' ');
            out << t << "\n";
            vec3f sum{};
            for (std::size_t q = 0; q < p->moment.size(); ++q) {
              const gl_moment& c = p->moment[q];
              const std::optional<vec3f> m = moment_at(*p, q, j, {{na, nb, nc}});
              if (m) {
                out << ffmt("(46X,2I5,3F9.3)", c.ik, c.im, (*m)[0], (*m)[1], (*m)[2]);
                sum = sum + *m;
              } else {
                // An unknown k vector is named first, even when the operator set is unknown too.
                const std::string missing =
                    !k_known(c.ik) ? " no propagation vector " + std::to_string(c.ik)
                                   : " no magnetic operator set " + std::to_string(c.im);
                out << ffmt("(46X,2I5,A)", c.ik, c.im, missing);
              }
            }
            out << std::string(56, ' ') << std::string(36, '-') << "\n";
            // The sum has components along the cell axes, so its length must be taken in Cartesian
            // axes: for unit axes 120 degrees apart, (1, 1, 0) has length 1 and not 1.414.
            const float mtot = glimor_geometry::vect_norm_3d(to_cartesian(sum));
            out << ffmt("(56X,4F9.3)", sum[0], sum[1], sum[2], mtot);
          }
    }
  }
}

}  // namespace glimor_matom_tree
