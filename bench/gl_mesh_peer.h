// gl_mesh_peer: the peer of the GL benchmarks: objects (a column-order
// matrix and a colour) whose template geometry is transformed on the CPU into
// world-space triangles, so that a whole scene is one display list of
// GL_TRIANGLES with colours through GL_COLOR_MATERIAL.
#pragma once
#include <GL/gl.h>

#include <cmath>
#include <vector>

namespace gl_mesh_peer {

struct object {
  float m[16];   // column order
  float colour[4];
};

struct mesh {
  std::vector<float> v, n;  // triangles, three floats a vertex
};

inline mesh sphere_mesh(int slices, int stacks) {
  mesh m;
  auto at = [&](int i, int j, float* p) {
    const double th = M_PI * j / stacks, ph = 2 * M_PI * i / slices;
    p[0] = static_cast<float>(std::sin(th) * std::cos(ph));
    p[1] = static_cast<float>(std::sin(th) * std::sin(ph));
    p[2] = static_cast<float>(std::cos(th));
  };
  for (int j = 0; j < stacks; ++j)
    for (int i = 0; i < slices; ++i) {
      float a[3], b[3], c[3], d[3];
      at(i, j, a), at(i + 1, j, b), at(i + 1, j + 1, c), at(i, j + 1, d);
      for (const float* p : {a, d, c, a, c, b})
        for (int k = 0; k < 3; ++k) m.v.push_back(p[k]), m.n.push_back(p[k]);
    }
  return m;
}

inline mesh cylinder_mesh(int slices) {
  mesh m;
  for (int i = 0; i < slices; ++i) {
    const double p0 = 2 * M_PI * i / slices, p1 = 2 * M_PI * (i + 1) / slices;
    const float c0 = static_cast<float>(std::cos(p0)), s0 = static_cast<float>(std::sin(p0));
    const float c1 = static_cast<float>(std::cos(p1)), s1 = static_cast<float>(std::sin(p1));
    const float q[6][3] = {{c0, s0, 0}, {c1, s1, 0}, {c1, s1, 1}, {c0, s0, 0}, {c1, s1, 1}, {c0, s0, 1}};
    for (const auto& p : q) {
      m.v.insert(m.v.end(), {p[0], p[1], p[2]});
      m.n.insert(m.n.end(), {p[0], p[1], 0});
    }
  }
  return m;
}

inline void put_mesh(const mesh& t, const object& o) {
  glColor4fv(o.colour);
  const float* m = o.m;
  for (std::size_t i = 0; i < t.v.size(); i += 3) {
    const float x = t.v[i], y = t.v[i + 1], z = t.v[i + 2];
    const float nx = t.n[i], ny = t.n[i + 1], nz = t.n[i + 2];
    glNormal3f(m[0] * nx + m[4] * ny + m[8] * nz, m[1] * nx + m[5] * ny + m[9] * nz, m[2] * nx + m[6] * ny + m[10] * nz);
    glVertex3f(m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13], m[2] * x + m[6] * y + m[10] * z + m[14]);
  }
}


}  // namespace gl_mesh_peer
