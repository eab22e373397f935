// The curves of the patterns: markers, lines, sticks, filled areas, the
// masking of hidden parts, the 3D lines, the error bars and the guide lines.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/parallel_runner.h"
#include "kit/draw/draw.h"
#include "kit/draw/raster.h"
#include "plotter_classic/drawing/drawing.h"

namespace vexmira::drawing {
namespace d = kit::draw;

void test_zone_exclue(int i, int n, int& flag) {
  const auto& p = vexmira_params;
  const float x = p.X(i, n);
  const int k = std::min(p.nb_excluded_regions, p.angle_min_zone_exclue.size());
  for (int r = 1; r <= k; ++r)
    if (p.angle_min_zone_exclue(r) <= x && x <= p.angle_max_zone_exclue(r)) {
      flag = 1;
      return;
    }
  flag = 0;
}

namespace {
bool prf_family() {
  const auto& p = vexmira_params;
  return p.fmt_prf != 0 || p.fmt_jana != 0 || p.fmt_rietan != 0 || p.fmt_cif != 0;
}
void take(const plot_features& f) {
  auto& p = vexmira_params;
  p.cur_colour = f.colour, p.cur_marker = f.marker, p.cur_marker_size = f.size, p.cur_style = f.style,
  p.cur_pen_width = f.pen_width;
}
d::dash dash_of(int style) { return style == 2 ? d::dash::dash : style == 3 ? d::dash::dot : d::dash::solid; }
// The colour of an excluded point.
int excluded_colour() {
  const auto& p = vexmira_params;
  return show_excluded_regions == 1 ? p.excluded_region_colour : p.plot_background_colour;
}
// A point of an excluded region, unless its pattern is a curve of a fit's
// final plot (all of which lie in the fitted range, itself excluded).
bool excluded(int i, int n) {
  const auto& p = vexmira_params;
  if (p.nb_excluded_regions <= 0) return false;
  if (n >= 1 && n <= p.data_file_features.size() && p.data_file_features(n).fit_curve) return false;
  int flag = 0;
  test_zone_exclue(i, n, flag);
  return flag == 1;
}
// The pen colour of lines and sticks point by point: chosen again only when
// the previous point was not excluded, so a segment touching a region takes
// the excluded colour.
struct excluded_pen {
  int colour;
  bool previous = false;
  explicit excluded_pen(int c) : colour(c) {}
  int at(int i, int n) {
    if (vexmira_params.nb_excluded_regions <= 0) return colour;
    const bool e = excluded(i, n);
    if (!previous) colour = e ? excluded_colour() : vexmira_params.cur_colour;
    previous = e;
    return colour;
  }
};
}  // namespace

void get_plot_features(int n) {
  auto& p = vexmira_params;
  const bool forward = p.draw_step >= 0;
  if (forward && n <= p.PRF_attern_features.size() &&
      ((n <= 4 && prf_family()) || (n <= 3 && p.fmt_debvin != 0))) {
    take(p.PRF_attern_features(n));
  } else if (forward && n <= 5 && osz_plot != 0 && n <= p.OSZ_attern_features.size()) {
    take(p.OSZ_attern_features(n));
  } else if (forward && microstructure_plot != 0 && n <= p.MIC_pattern_features.size()) {
    take(p.MIC_pattern_features(n));
  } else if (n <= p.pattern_features.size()) {
    plot_features f = p.pattern_features(n);
    if (p.extra_pattern == 0 && n <= p.pattern_features_in_setting_file.size()) {
      const plot_features& s = p.pattern_features_in_setting_file(n);
      if (user_colours == 0) f.colour = s.colour;
      if (user_markers == 0) f.marker = s.marker, f.size = s.size;
      if (user_styles == 0) f.style = s.style;
      if (user_pen_widths == 0) f.pen_width = s.pen_width;
    }
    take(f);
  }
}

bool map_point(int i, int n) {
  auto& p = vexmira_params;
  const float x = p.frame_left + (p.X(i, n) - p.axis_x_origin) * p.x_scale;
  float y = p.frame_bottom - (p.Y(i, n) - axis_y_origin) * p.y_scale;
  y = std::clamp(y, p.frame_top, p.frame_bottom);
  p.pen_x = x, p.pen_y = y;
  return x >= p.frame_left && x <= p.frame_right;
}

namespace {
// map_point's positions of pattern n's points, read from its columns with
// the frame and the scales taken once (the same operations, so the same
// values), without setting the work position.
class point_mapper {
 public:
  point_mapper(int n, int np) : n_(n) {
    const auto& p = vexmira_params;
    direct_ = np >= 1 && n >= 1 && n <= p.X.columns() && n <= p.Y.columns() && np <= p.X.rows() && np <= p.Y.rows();
    if (direct_) xs_ = &p.X(1, n), ys_ = &p.Y(1, n);
    left_ = p.frame_left, right_ = p.frame_right, top_ = p.frame_top, bottom_ = p.frame_bottom;
    x0_ = p.axis_x_origin, y0_ = axis_y_origin, sx_ = p.x_scale, sy_ = p.y_scale;
  }
  // Point i's position (x, y) as map_point sets it; whether it is in the frame.
  bool operator()(int i, float& x, float& y) const {
    if (!direct_) {
      const bool in = map_point(i, n_);
      x = vexmira_params.pen_x, y = vexmira_params.pen_y;
      return in;
    }
    x = left_ + (xs_[i - 1] - x0_) * sx_;
    y = std::clamp(bottom_ - (ys_[i - 1] - y0_) * sy_, top_, bottom_);
    return x >= left_ && x <= right_;
  }
  // The frame's x of point i.
  float x_of(int i) const { return left_ + (xs_[i - 1] - x0_) * sx_; }
  bool direct() const { return direct_; }
  const float* xs() const { return xs_; }
  float left() const { return left_; }
  float right() const { return right_; }

 private:
  int n_;
  bool direct_ = false;
  const float* xs_ = nullptr;
  const float* ys_ = nullptr;
  float left_ = 0, right_ = 0, top_ = 0, bottom_ = 0, x0_ = 0, y0_ = 0, sx_ = 0, sy_ = 0;
};

// The points first .. last of a pattern (1-based; none when first > last).
struct point_span {
  int first = 1, last = 0;
  bool inside = false;  // every point of the span lies in the frame
};
// The points of pattern n (1 .. np) that map_point can put inside the frame:
// all of them, unless the pattern's X never falls and the scale is positive,
// when map_point's x never falls either (a difference, a product by a
// positive number and a sum each keep the order in single precision) and
// the points inside are one run, found by bisection on that x.
point_span frame_points(int n, int np) {
  const auto& p = vexmira_params;
  const point_span all{1, np};
  const point_mapper at(n, np);
  if (np < 2 || !at.direct() || !std::isfinite(p.x_scale) || !(p.x_scale > 0)) return all;
  // Whether X never falls (nor is not a number), a block at a time with no
  // branch inside one.
  const float* xs = at.xs();
  for (int from = 1; from < np; from += 4096) {
    const int to = std::min(np, from + 4096);
    bool rising = true;
    for (int i = from; i < to; ++i) rising &= xs[i] >= xs[i - 1];
    if (!rising) return all;
  }
  auto first_where = [&](auto holds) {
    int lo = 1, hi = np + 1;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (holds(mid))
        hi = mid;
      else
        lo = mid + 1;
    }
    return lo;
  };
  const int first = first_where([&](int i) { return at.x_of(i) >= at.left(); });
  const int past = first_where([&](int i) { return at.x_of(i) > at.right(); });
  return {first, past - 1, true};
}
// A loop of map_point over a pattern leaves the work position at its last
// point: so too a loop of point_mapper, or one over part of it.
void end_at_last_point(int n, int np) {
  if (np >= 1) map_point(np, n);
}
}  // namespace

void trace_symbole(int marker, float size, int colour) {
  const auto& p = vexmira_params;
  const double h = 0.002 * size, w = 0.8 * h, x = p.pen_x, y = p.pen_y;
  auto plus = [&] {
    d::line({x, y - h}, {x, y + h});
    d::line({x - w, y}, {x + w, y});
  };
  auto cross = [&] {
    d::line({x - w, y - h}, {x + w, y + h});
    d::line({x - w, y + h}, {x + w, y - h});
  };
  switch (marker) {
    case 1: plus(); break;
    case 2: cross(); break;
    case 3: plus(), cross(); break;
    case 4:
    case 5:
    case 6:
    case 7: {
      const bool filled = marker == 5 || marker == 7;
      d::fill_colour(filled ? colour : p.plot_background_colour);
      d::fill(d::fill_kind::solid);
      if (marker <= 5)
        d::circle({x, y}, h);
      else
        d::square({x, y}, h);
      d::fill_colour(p.plot_background_colour);
      break;
    }
    case 8: d::line({x, y - 2 * h}, {x, y + 2 * h}); break;
    default: break;
  }
}

void plot_error_bar(float half) {
  const auto& p = vexmira_params;
  const double x = p.pen_x, y = p.pen_y;
  d::line({x, y - half}, {x, y + half});
  d::line({x - 0.005, y + half}, {x + 0.005, y + half});
  d::line({x - 0.005, y - half}, {x + 0.005, y - half});
}

void gestion_parties_cachees(int n) {
  auto& p = vexmira_params;
  std::vector<d::point> v;
  const int np = std::min(p.nombre_de_points(n), p.X.rows());
  v.reserve(static_cast<std::size_t>(np) + 3);
  for (int i = 1; i <= np; ++i) {
    if (show_excluded_regions != 1 && excluded(i, n)) continue;
    if (map_point(i, n)) v.push_back({p.pen_x, p.pen_y});
  }
  if (v.empty()) return;
  if (p.cur_style == 5) {
    d::colour(p.cur_colour);
  } else {
    d::colour(p.plot_background_colour);
  }
  d::fill(d::fill_kind::solid);
  const d::point first = v.front();
  v.push_back({v.back().x, p.frame_bottom});
  v.push_back({first.x, p.frame_bottom});
  v.push_back(first);
  d::polygon(v);
  d::fill_colour(p.plot_background_colour);
}

namespace {
// The line of pattern n: segments between the in-frame points, each in the
// pen chosen at its end point; a thin solid run goes to kit::draw as the
// first, lowest, highest and last point of each pixel column.
void trace_line(int n, const point_span& inside) {
  auto& p = vexmira_params;
  const int np = std::min(p.nombre_de_points(n), p.X.rows());
  // The pen of a point depends on the points before it only where regions
  // are excluded.
  const point_span s = p.nb_excluded_regions > 0 ? point_span{1, np} : inside;
  const d::dash ds = dash_of(p.cur_style);
  const bool thin = ds == d::dash::solid && p.cur_pen_width <= 1;
  const d::mapping m = d::current_mapping();
  const bool profile_difference = p.fmt_prf != 0 && p.profile_plot != 0 && n == 3;
  if (thin && s.inside && p.nb_excluded_regions <= 0 && s.last - s.first + 1 > 8) {
    // One run of one pen, every point in the frame: thinned as below, each
    // point's pixels taken from the pattern's columns when asked for.
    // Thinned in pieces on the runner's threads, each cut where a point's
    // pixel column is not the one of the point before: a run of one column
    // never spans two pieces, so the pieces keep the points one pass keeps.
    // In a piece the pixels are taken a block at a time (the thinning asks
    // for each point once, in order) by the bulk conversion, which gives
    // to_pixels' values.
    const point_mapper at(n, np);
    const std::size_t count = static_cast<std::size_t>(s.last - s.first + 1);
    auto pixel_x = [&](std::size_t k) {
      float x = 0, y = 0;
      at(s.first + static_cast<int>(k), x, y);
      return d::to_pixels(m, d::point{x, y}).x;
    };
    std::vector<std::size_t> cuts{0};
    const std::size_t pieces = count >= 65536 ? static_cast<std::size_t>(std::clamp(2 * runner_threads(), 1, 64)) : 1;
    for (std::size_t q = 1; q < pieces; ++q) {
      std::size_t b = std::max(count * q / pieces, cuts.back() + 1);
      const double column = std::floor(pixel_x(b - 1));
      while (b < count && std::floor(pixel_x(b)) == column) ++b;
      if (b >= count) break;
      cuts.push_back(b);
    }
    cuts.push_back(count);
    std::vector<std::vector<std::size_t>> kept_of(cuts.size() - 1);
    parallel_for(static_cast<long long>(kept_of.size()), 1, [&](long long first_piece, long long past_piece, int) {
      for (auto piece = static_cast<std::size_t>(first_piece); piece < static_cast<std::size_t>(past_piece); ++piece) {
        constexpr std::size_t block = 512;
        float fx[block], fy[block];
        double px[block], py[block];
        const std::size_t start = cuts[piece], length = cuts[piece + 1] - start;
        std::size_t from = 0, to = 0;
        auto device = [&](std::size_t k) {
          if (k >= to) {
            from = k, to = std::min(length, k + block);
            for (std::size_t j = from; j < to; ++j) at(s.first + static_cast<int>(start + j), fx[j - from], fy[j - from]);
            d::to_pixels(m, fx, fy, to - from, px, py);
          }
          return d::point{px[k - from], py[k - from]};
        };
        d::column_run_indices(length, device, kept_of[piece]);
        for (std::size_t& k : kept_of[piece]) k += start;
      }
    });
    std::vector<std::size_t> keep;
    for (const auto& piece : kept_of) keep.insert(keep.end(), piece.begin(), piece.end());
    std::vector<d::point> kept;
    kept.reserve(keep.size());
    for (const std::size_t k : keep) {
      float x = 0, y = 0;
      at(s.first + static_cast<int>(k), x, y);
      const d::point q = d::to_pixels(m, d::point{x, y});
      kept.push_back(d::from_pixels(m, q.x, q.y));
    }
    if (profile_difference) p.difference_first_drawn = s.first, p.difference_last_drawn = s.last;
    end_at_last_point(n, np);
    d::colour(p.cur_colour);
    d::pen(p.cur_pen_width, d::width_unit::pixels, ds);
    d::polyline(kept);
    return;
  }
  std::vector<d::point> run;
  int run_colour = p.cur_colour;
  excluded_pen pen(p.cur_colour);
  auto flush = [&] {
    if (run.size() >= 2) {
      d::colour(run_colour);
      d::pen(p.cur_pen_width, d::width_unit::pixels, ds);
      if (thin && run.size() > 8) {
        std::vector<d::point> px;
        px.reserve(run.size());
        for (const auto& q : run) px.push_back(d::to_pixels(m, q));
        std::vector<d::point> kept = d::column_runs(px);
        for (auto& q : kept) q = d::from_pixels(m, q.x, q.y);
        d::polyline(kept);
      } else {
        d::polyline(run);
      }
    }
  };
  bool any = false;
  const point_mapper at(n, np);
  float x = 0, y = 0;
  for (int i = s.first; i <= s.last; ++i) {
    const int pen_colour = pen.at(i, n);
    if (!at(i, x, y)) continue;
    const d::point q{x, y};
    if (!any) {
      any = true;
      run_colour = pen_colour;
      run.push_back(q);
      if (profile_difference) p.difference_first_drawn = i;
    } else {
      if (pen_colour != run_colour) {
        const d::point last = run.back();
        flush();
        run.clear();
        run.push_back(last);
        run_colour = pen_colour;
      }
      run.push_back(q);
    }
    if (profile_difference) p.difference_last_drawn = i;
  }
  end_at_last_point(n, np);
  flush();
}
// The circles or squares (markers 4 to 7) of pattern n as trace_symbole
// draws them, each run of points of one colour given to kit::draw
// as one batch of markers of the same size on the device: the filled ones
// discs or squares of the point's colour, the open ones their outlines (a band
// of the pen's width) in it.
void trace_symboles(int n, int np, const point_span& inside, bool regions) {
  auto& p = vexmira_params;
  const int marker = p.cur_marker;
  const double h = 0.002 * p.cur_marker_size;
  const d::mapping m = d::current_mapping();
  if (!(h > 0) || m.height <= 0) return;  // a negative size draws nothing, as a negative radius does
  const bool filled = marker == 5 || marker == 7;
  // The circle's radius is h in x units, the square's half-height h in y units.
  const double sx = std::abs((m.ax2 - m.ax1) * m.width / (m.ux2 - m.ux1));
  const double sy = std::abs((m.ay2 - m.ay1) * m.height / (m.uy2 - m.uy1));
  const double half_px = marker <= 5 ? h * sx : h * sy;
  // A batch is filled alone, without an outline: an open marker is the band
  // of the pen's width inside its outline (228, 229), in the point's colour.
  const int kind = filled ? (marker <= 5 ? 222 : 221) : (marker <= 5 ? 228 : 229);
  const double size = 2 * half_px / m.height;
  // Kept from one redraw to the next: a zoom reuses the pages of the whole
  // pattern's batch.
  static std::vector<d::point> run;
  run.clear();
  run.reserve(static_cast<std::size_t>(std::max(0, inside.last - inside.first + 1)));
  int run_pen = -1;
  auto flush = [&] {
    if (run.empty()) return;
    d::colour(run_pen);
    d::fill_colour(run_pen);
    d::fill(d::fill_kind::solid);
    d::markers(run, kind, size);
    run.clear();
  };
  const point_mapper at(n, np);
  float x = 0, y = 0;
  if (inside.inside && !regions) {
    // Every point in the frame, in the pattern's colour: one batch.
    const std::size_t count = static_cast<std::size_t>(std::max(0, inside.last - inside.first + 1));
    run.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
      at(inside.first + static_cast<int>(k), x, y);
      run[k] = {x, y};
    }
    if (count > 0) run_pen = p.cur_colour;
  } else {
    for (int i = inside.first; i <= inside.last; ++i) {
      if (!at(i, x, y)) continue;
      const int c = regions && excluded(i, n) ? excluded_colour() : p.cur_colour;
      if (c != run_pen) flush(), run_pen = c;
      run.push_back({x, y});
    }
  }
  end_at_last_point(n, np);
  flush();
  d::fill_colour(p.plot_background_colour);
}
}  // namespace

void trace_des_points() {
  auto& p = vexmira_params;
  if (p.single_crystal_prf != 0 && p.draw_step >= 0 && p.extra_pattern == 0 && user_styles == 0) {
    for (int n = 1; n <= std::min(3, p.PRF_attern_features.size()); ++n) {
      p.PRF_attern_features(n).style = 0;
      if (user_markers == 0) p.PRF_attern_features(n).marker = 4, p.PRF_attern_features(n).size = 2.5f;
    }
  }
  const int held = patterns_held();
  for (int n = p.draw_first; held > 0 && n != p.draw_last + p.draw_step; n += p.draw_step) {
    if (n < 1 || n > held || !shown(n)) continue;
    if (p.single_pattern_redraw != 0) {
      if (prf_family() && p.profile_plot != 0) {
        if (n != 4 && n != p.redraw_pattern) continue;
      } else if (p.single_crystal_prf != 0) {
        if (n != p.redraw_pattern) continue;
      }
    }
    if ((p.background_points_mode != 0 || p.selected_points_mode != 0) && n != p.nb_patterns) continue;
    get_plot_features(n);
    if (p.plot_hidden_parts == 0) gestion_parties_cachees(n);
    const int np = std::min(p.nombre_de_points(n), p.X.rows());
    const bool regions = p.nb_excluded_regions > 0;
    const point_span inside = frame_points(n, np);
    if (std::fabs(p.cur_marker_size) > 1.0e-5f && p.cur_marker >= 4 && p.cur_marker <= 7) {
      d::pen(p.cur_pen_width, d::width_unit::pixels);
      trace_symboles(n, np, inside, regions);
    } else if (std::fabs(p.cur_marker_size) > 1.0e-5f && p.cur_marker >= 1 && p.cur_marker <= 8) {
      d::pen(p.cur_pen_width, d::width_unit::pixels);
      int current = -1;
      for (int i = 1; i <= np; ++i) {
        if (!map_point(i, n)) continue;
        const int c = regions && excluded(i, n) ? excluded_colour() : p.cur_colour;
        if (c != current) d::colour(c), current = c;
        trace_symbole(p.cur_marker, p.cur_marker_size, c);
      }
    }
    if (p.profile_plot != 0 && n == 3) p.difference_first_drawn = p.difference_last_drawn = 0;
    if (p.cur_style >= 1 && p.cur_style <= 3) trace_line(n, inside);
    if (p.cur_style == 4) {
      d::pen(p.cur_pen_width, d::width_unit::pixels);
      int current = -1;
      excluded_pen pen(p.cur_colour);
      for (int i = 1; i <= np; ++i) {
        const int pen_colour = pen.at(i, n);
        if (!map_point(i, n)) continue;
        if (pen_colour != current) d::colour(pen_colour), current = pen_colour;
        d::line({p.pen_x, p.frame_bottom}, {p.pen_x, p.pen_y});
      }
    }
    if (p.cur_style == 5) gestion_parties_cachees(n);
  }
  if (lines_3d != 0) trace_3dlines();
  if (error_bars != 0 && held > 0) {
    const int from = sigma_arrays == 0 ? p.draw_last : p.draw_first;
    for (int n = from; n != p.draw_last + p.draw_step; n += p.draw_step) {
      if (n < 1 || n > held || !shown(n) || n > p.sigma.size() || p.sigma(n) == 0) continue;
      const int col = sigma_arrays == 0 ? 1 : n;
      if (col > p.sigY.columns()) continue;
      const plot_features& f = p.pattern_features(n);
      d::pen(f.pen_width, d::width_unit::pixels);
      int current = -1;
      const int np = std::min(p.nombre_de_points(n), p.sigY.rows());
      for (int i = 1; i <= np; ++i) {
        if (!map_point(i, n)) continue;
        const int c = p.nb_excluded_regions > 0 && excluded(i, n) ? excluded_colour() : f.colour;
        if (c != current) d::colour(c), current = c;
        const float s = p.sigY(i, col);
        if (p.y_scale_linear != 0) {
          plot_error_bar(p.y_scale * s);
          continue;
        }
        // On a transformed scale the bar runs from f(Y - sigma) to f(Y + sigma).
        const float lo = y_of_intensity(intensity_of(p.Y(i, n), i, n) - s, i, n);
        const float hi = y_of_intensity(intensity_of(p.Y(i, n), i, n) + s, i, n);
        const double x = p.pen_x;
        const double y1 = std::clamp(p.frame_bottom - (lo - axis_y_origin) * p.y_scale, -1.0f, 2.0f);
        const double y2 = std::clamp(p.frame_bottom - (hi - axis_y_origin) * p.y_scale, -1.0f, 2.0f);
        d::line({x, y1}, {x, y2});
        d::line({x - 0.005, y1}, {x + 0.005, y1});
        d::line({x - 0.005, y2}, {x + 0.005, y2});
      }
    }
  }
}

void trace_3dlines() {
  auto& p = vexmira_params;
  const int held = patterns_held();
  if (held < 1 || p.draw_last < 1 || p.draw_last > held) return;
  const int s = std::max(1, lines_3d_step);
  d::colour(p.lines_3d_colour);
  d::pen(lines_3d_width, d::width_unit::pixels);
  for (int i = 1; i <= p.nombre_de_points(p.draw_last); i += s) {
    bool have = false;
    d::point last{};
    for (int n = p.draw_first; n != p.draw_last + p.draw_step; n += p.draw_step) {
      if (n < 1 || n > held || !shown(n) || i > p.nombre_de_points(n)) continue;
      if (show_excluded_regions == 0 && excluded(i, n)) continue;
      if (!map_point(i, n)) continue;
      const d::point q{p.pen_x, p.pen_y};
      if (have) d::line(last, q);
      last = q, have = true;
    }
  }
}

void trace_zero_difference() {
  auto& p = vexmira_params;
  if (p.difference_first_drawn < 1 || p.difference_last_drawn < 1 || p.X.columns() < 3) return;
  float x1 = 0, x2 = 0, y = 0;
  get_coord_pixel("X", p.X(p.difference_first_drawn, 3), x1);
  get_coord_pixel("X", p.X(p.difference_last_drawn, 3), x2);
  get_coord_pixel("Y", difference_zero_y, y);
  d::colour(p.PRF_attern_features.size() >= 3 ? p.PRF_attern_features(3).colour : 0);
  d::pen(1, d::width_unit::pixels);
  d::line({x1, y}, {x2, y});
}

void trace_ligne_horizontale() {
  auto& p = vexmira_params;
  float y = 0, x2 = 0;
  get_coord_pixel("Y", p.horizontal_line_y, y);
  get_coord_pixel("X", p.axis_x_end, x2);
  d::colour(0);
  d::pen(1, d::width_unit::pixels);
  d::line({p.frame_left, y}, {x2, y});
}

void trace_ligne_verticale() {
  auto& p = vexmira_params;
  float x = 0, y2 = 0;
  get_coord_pixel("X", p.vertical_line_x, x);
  get_coord_pixel("Y", p.axis_y_end, y2);
  d::colour(0);
  d::pen(1, d::width_unit::pixels);
  d::line({x, p.frame_bottom}, {x, y2});
}

}  // namespace vexmira::drawing
