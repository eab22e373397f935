// Writes what the oracle script oracle_math_3d.py compares with numpy and cctbx:
//   math_3d_dump matrices          inverses, determinants and eigen-decompositions
//                                  of seeded random matrices, to the file MATH_3D_DUMP;
//   math_3d_dump integer_systems   the solutions of the systems in MATH_3D_SYSTEMS
//                                  (w by rows, then t, one system a line): sol_free,
//                                  sol_const, sol_factor, sol_factor2 and the flag,
//                                  to MATH_3D_DUMP.
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "numerics/math_3d.h"

namespace {

int matrices(const char* path) {
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return 1;
  std::mt19937 gen(2024);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  auto put = [&](const char* tag, const float* p, int n) {
    std::fprintf(out, "%s", tag);
    for (int k = 0; k < n; ++k) std::fprintf(out, " %.9g", static_cast<double>(p[k]));
    std::fprintf(out, "\n");
  };
  for (int m = 0; m < 300; ++m) {
    mat3f a;
    for (auto& x : a.a) x = u(gen);
    if (m % 3 == 0)  // symmetric, as displacement tensors
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j < i; ++j) a(i, j) = a(j, i);
    put("A", a.data(), 9);
    const float det = determ_a_r(a);
    put("D", &det, 1);
    put("I", invert_sp(a).data(), 9);
    vec3f values;
    mat3f vectors;
    matrix_diageigen(a, values, vectors);
    const float err = math3d_error ? 1.0f : 0.0f;
    put("E", &err, 1);
    put("L", values.data(), 3);
    put("V", vectors.data(), 9);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int integer_systems(const char* in_path, const char* out_path) {
  std::FILE* in = std::fopen(in_path, "r");
  if (in == nullptr) return 1;
  std::FILE* out = std::fopen(out_path, "w");
  if (out == nullptr) {
    std::fclose(in);
    return 1;
  }
  for (;;) {
    mat3i w;
    vec3f t;
    int got = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) got += std::fscanf(in, "%d", &w(i, j));
    for (int i = 1; i <= 3; ++i) got += std::fscanf(in, "%f", &t(i));
    if (got != 12) break;
    vec3f c, f, f2;
    vec3i v;
    resolv_sist_3x3(w, t, c, f, v, &f2);
    std::fprintf(out, "%d %d %d", v(1), v(2), v(3));
    for (const vec3f* x : {&c, &f, &f2})
      for (int i = 1; i <= 3; ++i) std::fprintf(out, " %.9g", static_cast<double>((*x)(i)));
    std::fprintf(out, " %d\n", math3d_error ? 1 : 0);
  }
  std::fclose(in);
  return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const char* out_path = std::getenv("MATH_3D_DUMP");
  const char* in_path = std::getenv("MATH_3D_SYSTEMS");
  if (mode == "matrices" && out_path != nullptr) return matrices(out_path);
  if (mode == "integer_systems" && in_path != nullptr && out_path != nullptr) return integer_systems(in_path, out_path);
  std::fprintf(stderr, "usage: MATH_3D_DUMP=FILE math_3d_dump matrices\n"
                       "       MATH_3D_SYSTEMS=FILE MATH_3D_DUMP=FILE math_3d_dump integer_systems\n");
  return 2;
}
