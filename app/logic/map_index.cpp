#include "app/logic/map_index.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace terravid::app {

namespace {

constexpr std::size_t kFanout = 16;

double centre_e(const MapRect& r) { return r.e0 * 0.5 + r.e1 * 0.5; }
double centre_n(const MapRect& r) { return r.n0 * 0.5 + r.n1 * 0.5; }

// Sort-tile-recursive order of `order` (positions into `boxes`): slices by easting, each slice by
// northing, so that every run of kFanout lies close together.
template <class Box>
void tile(std::vector<std::uint32_t>& order, const std::vector<Box>& boxes) {
  auto box = [&](std::uint32_t i) -> const MapRect& { return boxes[i].box; };
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return centre_e(box(a)) < centre_e(box(b)); });
  const std::size_t groups = (order.size() + kFanout - 1) / kFanout;
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(groups))));
  const std::size_t per_slice = slices * kFanout;
  for (std::size_t from = 0; from < order.size(); from += per_slice) {
    const auto end = order.begin() + static_cast<std::ptrdiff_t>(std::min(order.size(), from + per_slice));
    std::sort(order.begin() + static_cast<std::ptrdiff_t>(from), end,
              [&](std::uint32_t a, std::uint32_t b) { return centre_n(box(a)) < centre_n(box(b)); });
  }
}

}  // namespace

MapIndex::MapIndex(const std::vector<MapRect>& boxes) {
  if (boxes.empty()) return;
  items_.reserve(boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) items_.push_back({boxes[i], static_cast<std::uint32_t>(i)});
  std::vector<std::uint32_t> order(items_.size());
  std::iota(order.begin(), order.end(), 0u);
  tile(order, items_);
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (const std::uint32_t i : order) sorted.push_back(items_[i]);
  items_ = std::move(sorted);

  // The leaves over runs of items, then each level over runs of the level below, up to one root.
  std::size_t level_begin = 0;
  for (std::size_t from = 0; from < items_.size(); from += kFanout) {
    Node n;
    n.leaf = true;
    n.first = static_cast<std::uint32_t>(from);
    n.count = static_cast<std::uint32_t>(std::min(kFanout, items_.size() - from));
    n.box = items_[from].box;
    for (std::size_t i = from; i < from + n.count; ++i) n.box = map_cover(n.box, items_[i].box);
    nodes_.push_back(n);
  }
  while (nodes_.size() - level_begin > 1) {
    const std::size_t level_end = nodes_.size();
    std::vector<std::uint32_t> level(level_end - level_begin);
    std::iota(level.begin(), level.end(), static_cast<std::uint32_t>(level_begin));
    tile(level, nodes_);
    // Children of one parent must stand together: the level is laid out again in tiled order.
    std::vector<Node> laid;
    laid.reserve(level.size());
    for (const std::uint32_t i : level) laid.push_back(nodes_[i]);
    std::copy(laid.begin(), laid.end(), nodes_.begin() + static_cast<std::ptrdiff_t>(level_begin));
    for (std::size_t from = level_begin; from < level_end; from += kFanout) {
      Node n;
      n.first = static_cast<std::uint32_t>(from);
      n.count = static_cast<std::uint32_t>(std::min(kFanout, level_end - from));
      n.box = nodes_[from].box;
      for (std::size_t i = from; i < from + n.count; ++i) n.box = map_cover(n.box, nodes_[i].box);
      nodes_.push_back(n);
    }
    level_begin = level_end;
  }
}

}  // namespace terravid::app
