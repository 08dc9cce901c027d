#include "app/logic/map_view.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

namespace terravid::app {

namespace {

bool usable(const Point& p) { return std::isfinite(p.first) && std::isfinite(p.second); }

// The usable points of `outline`: the outline itself when all are, else a copy kept in `cleaned`; none
// when fewer than 3 are left.
const Outline* usable_points(const Outline& outline, std::deque<Outline>& cleaned) {
  const std::size_t n = static_cast<std::size_t>(std::count_if(outline.begin(), outline.end(), usable));
  if (n < 3) return nullptr;
  if (n == outline.size()) return &outline;
  Outline& copy = cleaned.emplace_back();
  copy.reserve(n);
  std::copy_if(outline.begin(), outline.end(), std::back_inserter(copy), usable);
  return &copy;
}

void widen(std::optional<MapExtent>& extent, const Outline& points) {
  for (const Point& p : points) {
    if (!extent) {
      extent = MapExtent{p.first, p.first, p.second, p.second};
      continue;
    }
    extent->n_min = std::min(extent->n_min, p.first);
    extent->n_max = std::max(extent->n_max, p.first);
    extent->e_min = std::min(extent->e_min, p.second);
    extent->e_max = std::max(extent->e_max, p.second);
  }
}

// The mean of one coordinate of `points`. Where the plain sum runs past the largest double, the sum of
// the shares, kept between the smallest and largest value: only its last rounding can carry it past
// them, and only by a hair.
template <class Coordinate>
double mean_of(const Outline& points, Coordinate coordinate) {
  double sum = 0.0;
  for (const Point& p : points) sum += coordinate(p);
  const double count = static_cast<double>(points.size());
  if (std::isfinite(sum)) return sum / count;
  sum = 0.0;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (const Point& p : points) {
    const double c = coordinate(p);
    sum += c / count;
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  return std::clamp(sum, lo, hi);
}

constexpr double kMinSpan = 1e-9;

// Half the spans: the difference of the halves is finite for every finite extent, where the span itself
// exceeds the doubles once the extent reaches both ends of their range; halving is exact, so elsewhere
// the fit is the same as from the whole spans.
double half_span_e(const MapExtent& x) { return std::max(x.e_max * 0.5 - x.e_min * 0.5, kMinSpan * 0.5); }
double half_span_n(const MapExtent& x) { return std::max(x.n_max * 0.5 - x.n_min * 0.5, kMinSpan * 0.5); }

}  // namespace

std::shared_ptr<const MapShapes> map_shapes(std::shared_ptr<const std::vector<Parcel>> dzialki,
                                            std::shared_ptr<const RegisterMeta> meta) {
  auto out = std::make_shared<MapShapes>();
  out->dzialki = std::move(dzialki);
  out->meta = std::move(meta);
  if (out->dzialki) {
    const std::vector<Parcel>& parcels = *out->dzialki;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
      const Outline* points = usable_points(parcels[i].geom, out->cleaned);
      if (points == nullptr) continue;
      const Point label{mean_of(*points, [](const Point& p) { return p.first; }),
                        mean_of(*points, [](const Point& p) { return p.second; })};
      out->parcels.push_back({static_cast<std::uint32_t>(i), points, label});
      widen(out->extent, *points);
    }
  }
  if (out->meta) {
    const std::vector<Outline>& budynki = out->meta->budynki;
    for (std::size_t i = 0; i < budynki.size(); ++i) {
      const Outline* points = usable_points(budynki[i], out->cleaned);
      if (points == nullptr) continue;
      out->buildings.push_back({static_cast<std::uint32_t>(i), points, {}});
      widen(out->extent, *points);
    }
  }
  return out;
}

double map_canvas_coord(double v) {
  if (std::isnan(v)) return 0.0;
  return std::clamp(v, -MAP_COORD_LIMIT, MAP_COORD_LIMIT);
}

std::pair<int, int> map_fit_size(int width, int height) {
  return {std::clamp(width, MAP_MIN_SIDE, MAP_MAX_SIDE), std::clamp(height, MAP_MIN_SIDE, MAP_MAX_SIDE)};
}

double map_fit_scale(const MapExtent& extent, int w, int h) {
  // Sizes taken as a fit takes them, so that w − 32 is positive and cannot wrap.
  const auto [fw, fh] = map_fit_size(w, h);
  return std::min((fw - MAP_MARGIN) * 0.5 / half_span_e(extent), (fh - MAP_MARGIN) * 0.5 / half_span_n(extent));
}

MapTransform map_prepare_view(MapViewState& v, const MapExtent& extent, int stamp, int width, int height) {
  const auto [w, h] = map_fit_size(width, height);
  const double s_fit = map_fit_scale(extent, w, h);
  v.s_fit = s_fit;
  const bool refit = !v.s || v.stamp != stamp || (!v.user && (v.fit_w != w || v.fit_h != h));
  if (refit) {
    v.s = s_fit;
    v.ox = w * 0.5 - half_span_e(extent) * s_fit;
    v.oy = h * 0.5 - half_span_n(extent) * s_fit;
    v.stamp = stamp;
    v.fit_w = w;
    v.fit_h = h;
    v.user = false;
  }
  return {*v.s, v.ox, v.oy, extent.e_min, extent.n_max};
}

void map_clear_view(MapViewState& v) { v.s.reset(); }

void map_reset_view(MapViewState& v) {
  v.s.reset();
  v.user = false;
}

bool map_zoom_at(MapViewState& v, double factor, double mx, double my) {
  if (!v.s) return false;
  const double s = *v.s;
  const double base = v.s_fit && *v.s_fit != 0.0 ? *v.s_fit : s;
  const double new_s = std::max(base * MAP_ZOOM_MIN, std::min(s * factor, base * MAP_ZOOM_MAX));
  const double k = new_s / s;
  if (k == 1.0) return false;
  v.ox = mx - (mx - v.ox) * k;
  v.oy = my - (my - v.oy) * k;
  v.s = new_s;
  v.user = true;
  return true;
}

double map_wheel_factor(double delta) { return delta > 0 ? MAP_ZOOM_IN : MAP_ZOOM_OUT; }

void map_pan_start(MapViewState& v, int x, int y) {
  v.drag = std::make_pair(x, y);
  v.moved = 0.0;
  // A press that reaches here is a fresh gesture, never the second press of a double click.
  v.last_toggle.reset();
  v.double_release = false;
}

bool map_pan_move(MapViewState& v, int x, int y) {
  if (!v.drag || !v.s) return false;
  // In doubles: two int positions can lie further apart than an int reaches, and the difference of two
  // ints is exact in a double.
  const double dx = static_cast<double>(x) - v.drag->first;
  const double dy = static_cast<double>(y) - v.drag->second;
  v.moved += std::abs(dx) + std::abs(dy);
  v.ox += dx;
  v.oy += dy;
  v.drag = std::make_pair(x, y);
  if (v.moved > MAP_DRAG_PX) v.user = true;
  return true;
}

MapRelease map_release(MapViewState& v) {
  const double moved = v.moved;
  v.drag.reset();
  v.moved = 0.0;
  if (v.double_release) {
    v.double_release = false;
    return MapRelease::double_click;
  }
  if (moved > MAP_DRAG_PX) {
    v.last_toggle.reset();
    return MapRelease::drag;
  }
  return MapRelease::click;
}

void map_note_click(MapViewState& v, std::optional<MapToggle> toggle) { v.last_toggle = toggle; }

MapLook map_look(bool ticked, bool flagged) {
  if (ticked) return MapLook::ticked;
  return flagged ? MapLook::flagged : MapLook::plain;
}

MapColours map_colours(MapLook look) {
  switch (look) {
    case MapLook::ticked:
      return {"#CDEFCD", "#1b7d1b", 2};
    case MapLook::flagged:
      return {"#FFF2CC", "#8a6d1a", 1};
    case MapLook::plain:
      break;
  }
  return {"#FBFBF6", "#777777", 1};
}

std::string map_tag(std::uint32_t index) { return "dz" + std::to_string(index); }

std::optional<std::uint32_t> map_tag_index(std::string_view tag) {
  if (!tag.starts_with("dz")) return std::nullopt;
  const std::string_view digits = tag.substr(2);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::optional<std::uint32_t> map_item_index(const std::vector<std::string>& tags) {
  for (const std::string& t : tags) {
    if (auto i = map_tag_index(t)) return i;
  }
  return std::nullopt;
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The cells that find the labels close enough to collide: square cells of side 2^-level of the map's
// extent, squeezed into [0, 1] both ways. A label goes into the cells of the finest level whose side is
// at least its size, so it lies in at most 2 × 2 of them; finer than the deepest level, cells would part
// what no view can tell apart.
constexpr int kLabelLevels = 28;

std::uint64_t cell_key(int level, std::int64_t cx, std::int64_t cy) {
  return (static_cast<std::uint64_t>(level) << 58) | (static_cast<std::uint64_t>(cx) << 29) |
         static_cast<std::uint64_t>(cy);
}

std::int64_t cell_of(double u, int level) { return static_cast<std::int64_t>(std::floor(std::ldexp(u, level))); }

// One label that fits its parcel at some scale a view can reach.
struct LabelBox {
  std::uint32_t k = 0;  // position in MapShapes::parcels
  double fit = 0.0;     // the scale from which it fits in its parcel's bounding box
  double hw = 0.0;      // half its width and height in pixels, the margin included
  double hh = 0.0;
  double e = 0.0;  // its label point
  double n = 0.0;
  // Its rectangle at the scale `fit`, squeezed like the cells: at any larger scale it is smaller, so two
  // labels whose rectangles are apart never meet.
  double u0 = 0.0, u1 = 0.0, v0 = 0.0, v1 = 0.0;
  int level = 0;
};

struct Neighbour {
  std::uint32_t box = 0;
  double apart = 0.0;  // the scale from which the two labels do not overlap
};

}  // namespace

std::vector<double> map_label_thresholds(const MapShapes& shapes, const std::vector<double>& text_width_px,
                                         double line_px, double margin_px) {
  std::vector<double> out(shapes.parcels.size(), kInfinity);
  if (shapes.empty() || !shapes.dzialki) return out;
  const MapExtent& x = *shapes.extent;
  const double half = std::max(half_span_e(x), half_span_n(x));
  // No view's scale exceeds 60 fit scales of the largest canvas a fit takes.
  const double s_max = MAP_ZOOM_MAX * ((MAP_MAX_SIDE - MAP_MARGIN) * 0.5) / half;
  auto squeeze = [half](double c, double c_min) { return std::clamp((c * 0.5 - c_min * 0.5) / half * 0.5, 0.0, 1.0); };

  std::vector<LabelBox> boxes;
  const std::size_t measured = std::min(shapes.parcels.size(), text_width_px.size());
  for (std::size_t k = 0; k < measured; ++k) {
    const MapShapes::Shape& p = shapes.parcels[k];
    const Text& nr = (*shapes.dzialki)[p.index].nr;
    if (!nr || nr->empty()) continue;
    LabelBox b;
    b.k = static_cast<std::uint32_t>(k);
    b.hw = text_width_px[k] * 0.5 + margin_px;
    b.hh = line_px * 0.5 + margin_px;
    if (!(b.hw > 0.0 && b.hh > 0.0 && std::isfinite(b.hw) && std::isfinite(b.hh))) continue;  // nothing to read
    double e0 = kInfinity, e1 = -kInfinity, n0 = kInfinity, n1 = -kInfinity;
    for (const Point& q : *p.points) {
      n0 = std::min(n0, q.first);
      n1 = std::max(n1, q.first);
      e0 = std::min(e0, q.second);
      e1 = std::max(e1, q.second);
    }
    b.n = p.label.first;
    b.e = p.label.second;
    // The label is centred on its point, which need not be the box's centre: the nearer side decides.
    // A distance beyond the doubles is infinite and asks for no scale at all.
    const double de = std::min(b.e - e0, e1 - b.e);
    const double dn = std::min(b.n - n0, n1 - b.n);
    if (!(de > 0.0 && dn > 0.0)) continue;
    b.fit = std::max(b.hw / de, b.hh / dn);
    if (!(b.fit <= s_max)) continue;
    const double re = b.hw / b.fit;  // infinite for a label that fits at every scale: it spans the map
    const double rn = b.hh / b.fit;
    b.u0 = squeeze(b.e - re, x.e_min);
    b.u1 = squeeze(b.e + re, x.e_min);
    b.v0 = squeeze(b.n - rn, x.n_min);
    b.v1 = squeeze(b.n + rn, x.n_min);
    const double size = std::max(b.u1 - b.u0, b.v1 - b.v0);
    b.level = size > 0.0 ? std::clamp(-std::ilogb(size) - 1, 0, kLabelLevels) : kLabelLevels;
    boxes.push_back(b);
  }
  const std::size_t count = boxes.size();

  // Every box in the cells of its level, as (cell, box) sorted by cell.
  std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;
  cells.reserve(count * 4);
  bool level_used[kLabelLevels + 1] = {};
  for (std::uint32_t a = 0; a < count; ++a) {
    const LabelBox& b = boxes[a];
    level_used[b.level] = true;
    for (std::int64_t cx = cell_of(b.u0, b.level); cx <= cell_of(b.u1, b.level); ++cx) {
      for (std::int64_t cy = cell_of(b.v0, b.level); cy <= cell_of(b.v1, b.level); ++cy) {
        cells.emplace_back(cell_key(b.level, cx, cy), a);
      }
    }
  }
  std::sort(cells.begin(), cells.end());

  // The pairs that would overlap at some scale at which both fit: each box meets the boxes of its own
  // and every coarser level in the at most 2 × 2 cells of that level it touches; a pair of one level is
  // taken from its later box, so each pair comes once (`seen` drops the repeats of cells shared twice).
  struct Pair {
    std::uint32_t a, b;
    double apart;
  };
  std::vector<Pair> pairs;
  std::vector<std::uint32_t> seen(count, std::numeric_limits<std::uint32_t>::max());
  for (std::uint32_t a = 0; a < count; ++a) {
    const LabelBox& ba = boxes[a];
    for (int level = 0; level <= ba.level; ++level) {
      if (!level_used[level]) continue;
      for (std::int64_t cx = cell_of(ba.u0, level); cx <= cell_of(ba.u1, level); ++cx) {
        for (std::int64_t cy = cell_of(ba.v0, level); cy <= cell_of(ba.v1, level); ++cy) {
          const std::uint64_t key = cell_key(level, cx, cy);
          auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(key, std::uint32_t{0}));
          for (; it != cells.end() && it->first == key; ++it) {
            const std::uint32_t j = it->second;
            if (seen[j] == a || (level == ba.level && j >= a)) continue;
            seen[j] = a;
            const LabelBox& bj = boxes[j];
            if (ba.u0 > bj.u1 || bj.u0 > ba.u1 || ba.v0 > bj.v1 || bj.v0 > ba.v1) continue;
            // Centred boxes are apart once s·|Δe| reaches the sum of their half widths, or s·|Δn| that
            // of their half heights. A distance beyond the doubles parts them at every scale.
            const double apart =
                std::min((ba.hw + bj.hw) / std::abs(ba.e - bj.e), (ba.hh + bj.hh) / std::abs(ba.n - bj.n));
            // Apart by the time both fit: they never meet.
            if (apart <= std::max(ba.fit, bj.fit)) continue;
            pairs.push_back({a, j, apart});
          }
        }
      }
    }
  }

  // The priority: the label that fits at the smaller scale, then the earlier in list order. Going down
  // it, each label starts at its fit scale and is raised to the scale at which it parts from every label
  // before it that could be shown beside it while they overlap; a label that is hidden until they are
  // apart anyway does not hold it back. Shown labels thus never overlap, a label once shown stays shown
  // when zooming in, and none is ever raised by a label after it.
  std::vector<std::uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return boxes[a].fit != boxes[b].fit ? boxes[a].fit < boxes[b].fit : a < b;
  });
  std::vector<std::uint32_t> rank(count);
  for (std::uint32_t r = 0; r < count; ++r) rank[order[r]] = r;
  // For each label, the labels before it that it meets, as one array in slices.
  std::vector<std::uint32_t> first(count + 1, 0);
  for (const Pair& p : pairs) ++first[(rank[p.a] > rank[p.b] ? p.a : p.b) + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<Neighbour> before(pairs.size());
  std::vector<std::uint32_t> fill(first.begin(), first.end() - 1);
  for (const Pair& p : pairs) {
    const bool a_later = rank[p.a] > rank[p.b];
    before[fill[a_later ? p.a : p.b]++] = {a_later ? p.b : p.a, p.apart};
  }
  std::vector<double> from(count, kInfinity);
  for (const std::uint32_t a : order) {
    double t = boxes[a].fit;
    for (std::uint32_t i = first[a]; i < first[a + 1]; ++i) {
      if (from[before[i].box] < before[i].apart) t = std::max(t, before[i].apart);
    }
    from[a] = t <= s_max ? t : kInfinity;
    out[boxes[a].k] = from[a];
  }
  return out;
}

MapLabelIndex::MapLabelIndex(std::vector<double> thresholds) : thresholds_(std::move(thresholds)) {
  for (double& t : thresholds_) {
    if (std::isnan(t)) t = kInfinity;
  }
  order_.resize(thresholds_.size());
  std::iota(order_.begin(), order_.end(), 0u);
  std::stable_sort(order_.begin(), order_.end(),
                   [this](std::uint32_t a, std::uint32_t b) { return thresholds_[a] < thresholds_[b]; });
  sorted_.reserve(order_.size());
  for (const std::uint32_t k : order_) {
    if (thresholds_[k] == kInfinity) break;  // never shown, also not at an infinite scale
    sorted_.push_back(thresholds_[k]);
  }
}

bool MapLabelIndex::shown(std::size_t k, double s) const { return thresholds_[k] <= s && thresholds_[k] != kInfinity; }

std::size_t MapLabelIndex::count_at(double s) const {
  if (std::isnan(s)) return 0;
  return static_cast<std::size_t>(std::upper_bound(sorted_.begin(), sorted_.end(), s) - sorted_.begin());
}

std::span<const std::uint32_t> MapLabelIndex::shown_at(double s) const { return {order_.data(), count_at(s)}; }

std::span<const std::uint32_t> MapLabelIndex::labels_between(double a, double b) const {
  const std::size_t at_a = count_at(a);
  const std::size_t at_b = count_at(b);
  const std::size_t lo = std::min(at_a, at_b);
  return {order_.data() + lo, std::max(at_a, at_b) - lo};
}

}  // namespace terravid::app
