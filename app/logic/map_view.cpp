#include "app/logic/map_view.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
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

constexpr double MIN_SPAN = 1e-9;

double span_e(const MapExtent& x) { return std::max(x.e_max - x.e_min, MIN_SPAN); }
double span_n(const MapExtent& x) { return std::max(x.n_max - x.n_min, MIN_SPAN); }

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
      double n = 0.0;
      double e = 0.0;
      for (const Point& p : *points) {
        n += p.first;
        e += p.second;
      }
      const double count = static_cast<double>(points->size());
      out->parcels.push_back({static_cast<std::uint32_t>(i), points, {n / count, e / count}});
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

std::pair<int, int> map_fit_size(int width, int height) {
  return {std::max(MAP_MIN_SIDE, width), std::max(MAP_MIN_SIDE, height)};
}

double map_fit_scale(const MapExtent& extent, int w, int h) {
  return std::min((w - MAP_MARGIN) / span_e(extent), (h - MAP_MARGIN) / span_n(extent));
}

MapTransform map_prepare_view(MapViewState& v, const MapExtent& extent, int stamp, int width, int height) {
  const auto [w, h] = map_fit_size(width, height);
  const double s_fit = map_fit_scale(extent, w, h);
  v.s_fit = s_fit;
  const bool refit = !v.s || v.stamp != stamp || (!v.user && (v.fit_w != w || v.fit_h != h));
  if (refit) {
    v.s = s_fit;
    v.ox = (w - span_e(extent) * s_fit) / 2;
    v.oy = (h - span_n(extent) * s_fit) / 2;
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
  const int dx = x - v.drag->first;
  const int dy = y - v.drag->second;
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
