#include "app/logic/map_view.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "app/logic/map_outline.hpp"
#include "terravid/base/ordered_work.hpp"
#include "terravid/base/threads.hpp"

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

constexpr double kMinSpan = 1e-9;

// Half the spans: the difference of the halves is finite for every finite extent, where the span itself
// exceeds the doubles once the extent reaches both ends of their range; halving is exact, so elsewhere
// the fit is the same as from the whole spans.
double half_span_e(const MapRect& x) { return std::max(x.e1 * 0.5 - x.e0 * 0.5, kMinSpan * 0.5); }
double half_span_n(const MapRect& x) { return std::max(x.n1 * 0.5 - x.n0 * 0.5, kMinSpan * 0.5); }

// Shapes whose weights are worked out as one piece of work on a core.
constexpr std::size_t kShapesPerChunk = 512;
constexpr unsigned kMaxShapeThreads = 8;

}  // namespace

std::shared_ptr<const MapShapes> map_shapes(std::shared_ptr<const std::vector<Parcel>> dzialki,
                                            std::shared_ptr<const RegisterMeta> meta) {
  auto out = std::make_shared<MapShapes>();
  out->dzialki = std::move(dzialki);
  out->meta = std::move(meta);
  std::size_t weights = 0;
  auto add = [&](std::vector<MapShapes::Shape>& shapes, std::size_t i, const Outline& outline) {
    const Outline* points = usable_points(outline, out->cleaned);
    if (points == nullptr) return;
    const MapRect box = map_box_of(*points);
    shapes.push_back({static_cast<std::uint32_t>(i), points, box, static_cast<std::uint32_t>(weights)});
    weights += points->size();
    out->extent = out->extent ? map_cover(*out->extent, box) : box;
  };
  if (out->dzialki) {
    for (std::size_t i = 0; i < out->dzialki->size(); ++i) add(out->parcels, i, (*out->dzialki)[i].geom);
  }
  if (out->meta) {
    for (std::size_t i = 0; i < out->meta->budynki.size(); ++i) add(out->buildings, i, out->meta->budynki[i]);
  }
  if (out->empty()) return out;

  out->weights.resize(weights);
  const std::size_t all = out->parcels.size() + out->buildings.size();
  auto shape = [&out](std::size_t k) -> const MapShapes::Shape& {
    return k < out->parcels.size() ? out->parcels[k] : out->buildings[k - out->parcels.size()];
  };
  // Each chunk writes only its own shapes' weights.
  parallel_chunks(all, kShapesPerChunk, worker_threads(kMaxShapeThreads), [&](std::size_t begin, std::size_t end) {
    for (std::size_t k = begin; k < end; ++k) {
      const MapShapes::Shape& s = shape(k);
      const std::vector<float> w = map_point_weights(*s.points);
      std::copy(w.begin(), w.end(), out->weights.begin() + s.weights);
    }
  });
  std::vector<MapRect> boxes;
  boxes.reserve(out->parcels.size());
  for (const MapShapes::Shape& s : out->parcels) boxes.push_back(s.box);
  out->parcel_index = MapIndex(boxes);
  boxes.clear();
  for (const MapShapes::Shape& s : out->buildings) boxes.push_back(s.box);
  out->building_index = MapIndex(boxes);
  return out;
}

MapRect map_view_area(const MapTransform& t, int width, int height, double margin) {
  // x = ox + (e − e_min)·s and y = oy + (n_max − n)·s, read backwards.
  const double x0 = -margin * width, x1 = (1.0 + margin) * width;
  const double y0 = -margin * height, y1 = (1.0 + margin) * height;
  return {t.e_min + (x0 - t.ox) / t.s, t.n_max - (y1 - t.oy) / t.s, t.e_min + (x1 - t.ox) / t.s,
          t.n_max - (y0 - t.oy) / t.s};
}

double map_canvas_coord(double v) {
  if (std::isnan(v)) return 0.0;
  return std::clamp(v, -MAP_COORD_LIMIT, MAP_COORD_LIMIT);
}

std::pair<int, int> map_fit_size(int width, int height) {
  return {std::clamp(width, MAP_MIN_SIDE, MAP_MAX_SIDE), std::clamp(height, MAP_MIN_SIDE, MAP_MAX_SIDE)};
}

double map_fit_scale(const MapRect& extent, int w, int h) {
  // Sizes taken as a fit takes them, so that w − 32 is positive and cannot wrap.
  const auto [fw, fh] = map_fit_size(w, h);
  return std::min((fw - MAP_MARGIN) * 0.5 / half_span_e(extent), (fh - MAP_MARGIN) * 0.5 / half_span_n(extent));
}

MapTransform map_prepare_view(MapViewState& v, const MapRect& extent, int stamp, int width, int height) {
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
  return {*v.s, v.ox, v.oy, extent.e0, extent.n1};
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
  const double new_s = std::max(base * MAP_ZOOM_MIN, std::min(s * factor, map_zoom_limit(base)));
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

}  // namespace terravid::app
