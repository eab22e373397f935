// brenvik_instrm_data: data directories, the current orientation and the
// built-in default instrument.
#include "patterns/brenvik_instrm_data.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/paths.h"        // normal_path: "\" and "/" alike
#include "numerics/math_3d.h"  // determ_a_r, invert_sp

namespace {
// Both characters count on every platform, because normal_path takes them alike: a root ending in
// either one gets no second separator appended.
bool is_separator(char c) { return c == '\\' || c == '/'; }

bool directory_exists(std::string_view path) {
  std::error_code ec;
  // The error_code overload reports trouble through ec instead of throwing, so a path that cannot
  // be examined simply counts as not existing.
  return std::filesystem::is_directory(normal_path(path), ec);
}
}  // namespace

void set_brenvik_data_directory(std::optional<std::string_view> path) {
  clear_error(instrm_error, instrm_message);
  if (path) {
    if (trim_both(*path).empty()) {
      data_root.clear();
      // Leaving here keeps a blank root blank; the separator step below would turn it into a lone
      // separator.
      return;
    }
    data_root = trim_right(*path);
  } else if (const char* env = std::getenv("Brenvik_data"); env != nullptr && !trim_both(env).empty()) {
    // The cut to 256 characters comes before the trimming, so blanks that end up last after the
    // cut are dropped too.
    data_root = trim_right(std::string_view(env).substr(0, 256));
  }
  std::string root(data_root.trimmed());
  if (root.empty() || !is_separator(root.back())) {
    root += instrm_separator;
    data_root = root;
    // Read back from data_root so that the folder test and the message use exactly the stored
    // text.
    root = data_root.trimmed();
  }
  if (!directory_exists(root))
    set_error(instrm_error, instrm_message, "The Brenvik directory: '", root, "' doesn't exist");
}

void set_instrm_directory(std::string_view instrm) {
  clear_error(instrm_error, instrm_message);
  std::string dir(data_root.trimmed());
  // Nothing is put between root and name, so data_root must already end in a separator: "/data/"
  // and "d19" give "/data/d19/".
  dir += trim_right(instrm);
  dir += instrm_separator;
  instrm_directory = dir;
  instrm_directory_set = true;
  if (!directory_exists(instrm_directory.trimmed()))
    set_error(instrm_error, instrm_message, "The INSTRM directory: '", instrm_directory.trimmed(), "' doesn't exist");
}

void set_current_orient(float wave, const mat3f& ub, const mat3f* setting) {
  clear_error(instrm_error, instrm_message);
  const mat3f u = setting != nullptr ? (*setting) * ub : ub;
  // The product is tested, so a poor setting or a poor UB can both cause refusal: determinants
  // 0.001 and 0.005 multiply to 5.0E-6, which is below the limit.
  if (std::fabs(determ_a_r(u)) < 1.0e-5f) {
    set_error(instrm_error, instrm_message, "Singular UB or Setting Matrix");
    return;
  }
  Current_Orient.wave = wave;
  Current_Orient.ub = u;
  Current_Orient.ubinv = invert_sp(u);
  Current_Orient.conv = setting != nullptr ? *setting : mat3f::identity();
}

void set_default_instrument() {
  clear_error(instrm_error, instrm_message);
  diffractometer& d = Current_Instrm;
  d.det_offsets = vec3f{};
  d.disp_offsets.fill(0);
  for (auto& l : d.disp_limits) l = {0, 0};
  for (auto& l : d.ang_limits) l = {0, 0};
  for (auto& n : d.disp_names) n.clear();
  for (auto& n : d.ang_names) n.clear();
  d.e1 = vec3f{{1, 0, 0}};
  d.e2 = vec3f{{0, 1, 0}};
  d.e3 = vec3f{{0, 0, 1}};
  d.dist_samp_detr = 488.0f;
  d.horiz_size = d.vert_size = 64.0f;
  d.anode_gap = d.cathode_gap = 2.0f;
  d.np_horiz = d.np_vert = 32;
  d.igeom = 2;
  d.ipsd = 2;
  d.info = "Default 4-cercles diffractrometer";
  d.name = "4C-Diff";
  d.geom = "4C-Diff High-Ch";
  d.bl_frame = "z-up";
  d.dist_units = "mm";
  d.angl_units = "deg";
  d.det_type = "Flat_rect";
  d.num_disp = 0;
  d.num_ang = 4;
  d.ang_names[0] = "2Theta";
  d.ang_names[1] = "Omega";
  d.ang_names[2] = "Chi";
  d.ang_names[3] = "Phi";
  d.ang_limits[0] = {2, 130};
  d.ang_limits[1] = {1, 49};
  d.ang_limits[2] = {77, 202};
  d.ang_limits[3] = {-180, 180};
  // The table must keep the size of np_horiz x np_vert set above.
  d.alphas = matrix<float>(32, 32, 1.0f);
  std::array<float, 9> rows{};
  for (std::size_t i = 0; i < 9; ++i) rows[i] = brenvik_detail::default_ub_rows[i];
  // No setting is passed, so conv becomes the identity, in agreement with the unit vectors e1, e2
  // and e3 above.
  set_current_orient(0.71f, mat3f::from_rows(rows));
  current_instrm_set = true;
}
