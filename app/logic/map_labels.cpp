#include "app/logic/map_labels.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "app/logic/map_core_share.hpp"
#include "app/logic/map_outline.hpp"
#include "terravid/base/ordered_work.hpp"
#include "terravid/base/threads.hpp"

namespace terravid::app {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// One label with a scale from which it fits its parcel.
struct Label {
  std::uint32_t k = 0;  // position in MapShapes::parcels
  double fit = 0.0;     // the scale from which it lies inside its parcel
  double hw = 0.0;      // half its width and height in pixels, the margin included
  double hh = 0.0;
  MapVec at;  // its label point
};

// The scale from which the two labels no longer overlap: centred boxes are apart once s·|Δe| reaches the
// sum of their half widths, or s·|Δn| that of their half heights. Infinite for labels on one point.
double apart(const Label& a, const Label& b) {
  return std::min((a.hw + b.hw) / std::abs(a.at.e - b.at.e), (a.hh + b.hh) / std::abs(a.at.n - b.at.n));
}

// The shown labels, found by the largest box each covers while shown (at the smallest scale it is shown
// at): a grid of cells for each power of two of the map's extent, each box in the cells of the finest
// grid whose cells are no smaller than it, so that it lies in at most 2 × 2 of them. Coordinates are
// squeezed into [0, 1] both ways.
class ShownGrid {
 public:
  struct Square {
    double u0, v0, u1, v1;
  };

  explicit ShownGrid(std::size_t labels) : squares_(labels), seen_(labels, kNone) {}

  void insert(std::uint32_t label, const Square& q) {
    squares_[label] = q;
    const int level = level_of(q);
    levels_[level].push_back(label);
    for (std::int64_t cx = cell(q.u0, level); cx <= cell(q.u1, level); ++cx) {
      for (std::int64_t cy = cell(q.v0, level); cy <= cell(q.v1, level); ++cy) {
        auto [it, fresh] = heads_.try_emplace(key(level, cx, cy), kNone);
        entries_.push_back({label, it->second});
        it->second = static_cast<std::uint32_t>(entries_.size() - 1);
      }
    }
  }

  // Calls found(label) once for each shown label whose square meets `q`; `query` is a number no earlier
  // query used.
  template <class Found>
  void query(const Square& q, std::uint32_t query, Found found) {
    auto check = [&](std::uint32_t label) {
      if (seen_[label] == query) return;
      seen_[label] = query;
      const Square& s = squares_[label];
      if (s.u0 <= q.u1 && q.u0 <= s.u1 && s.v0 <= q.v1 && q.v0 <= s.v1) found(label);
    };
    for (int level = 0; level <= kLevels; ++level) {
      const std::vector<std::uint32_t>& here = levels_[level];
      if (here.empty()) continue;
      const std::int64_t x0 = cell(q.u0, level), x1 = cell(q.u1, level);
      const std::int64_t y0 = cell(q.v0, level), y1 = cell(q.v1, level);
      // Where the square spans more cells of this grid than it holds labels, the labels are fewer to
      // look at.
      const double cells = (static_cast<double>(x1 - x0) + 1) * (static_cast<double>(y1 - y0) + 1);
      if (cells > static_cast<double>(here.size())) {
        for (const std::uint32_t label : here) check(label);
        continue;
      }
      for (std::int64_t cx = x0; cx <= x1; ++cx) {
        for (std::int64_t cy = y0; cy <= y1; ++cy) {
          auto it = heads_.find(key(level, cx, cy));
          if (it == heads_.end()) continue;
          for (std::uint32_t e = it->second; e != kNone; e = entries_[e].next) check(entries_[e].label);
        }
      }
    }
  }

 private:
  // Finer than this, cells would part what no view can tell apart.
  static constexpr int kLevels = 28;
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  struct Entry {
    std::uint32_t label;
    std::uint32_t next;  // the next entry of the same cell
  };

  static int level_of(const Square& q) {
    const double size = std::max(q.u1 - q.u0, q.v1 - q.v0);
    return size > 0.0 ? std::clamp(-std::ilogb(size) - 1, 0, kLevels) : kLevels;
  }
  static std::int64_t cell(double u, int level) { return static_cast<std::int64_t>(std::floor(std::ldexp(u, level))); }
  static std::uint64_t key(int level, std::int64_t cx, std::int64_t cy) {
    return (static_cast<std::uint64_t>(level) << 58) | (static_cast<std::uint64_t>(cx) << 29) |
           static_cast<std::uint64_t>(cy);
  }

  std::vector<Square> squares_;  // by label
  std::vector<std::uint32_t> levels_[kLevels + 1];
  std::unordered_map<std::uint64_t, std::uint32_t> heads_;  // cell → its last entry
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> seen_;  // by label: the last query that looked at it
};

// Labels whose point and fit are worked out as one piece of work on a core.
constexpr std::size_t kLabelsPerChunk = 512;
constexpr int kWidestScreen = 4096;

}  // namespace

bool MapLabelIndex::shown(std::size_t k, double s) const {
  for (const Span& sp : spans(k)) {
    if (s < sp.from) return false;
    if (s < sp.to) return true;
  }
  return false;
}

std::span<const MapLabelIndex::Span> MapLabelIndex::spans(std::size_t k) const {
  return {spans_.data() + offsets_[k], offsets_[k + 1] - offsets_[k]};
}

double map_label_tolerance(const MapRect& extent) {
  return 0.1 / map_zoom_limit(map_fit_scale(extent, kWidestScreen, kWidestScreen));
}

MapLabelIndex map_place_labels(const MapShapes& shapes, const std::vector<double>& text_width_px, double line_px,
                               double margin_px, MapCoreShare* cores) {
  MapLabelIndex out;
  const std::size_t count = shapes.parcels.size();
  out.offsets_.assign(count + 1, 0);
  if (shapes.empty() || !shapes.dzialki) return out;
  const MapRect& x = *shapes.extent;
  // No view's scale exceeds the limit of the largest canvas a fit takes.
  const double s_max = map_zoom_limit(map_fit_scale(x, MAP_MAX_SIDE, MAP_MAX_SIDE));

  // Each parcel's label point and each label's fit in its parcel, on the machine's cores.
  out.points_.resize(count);
  const double tolerance = map_label_tolerance(x);
  std::vector<Label> all(count);
  std::vector<char> has(count, 0);
  const std::size_t measured = std::min(count, text_width_px.size());
  // Each chunk writes only its own elements.
  const unsigned threads = cores ? cores->workers() : worker_threads(MAP_LABEL_THREADS);
  parallel_chunks(count, kLabelsPerChunk, threads, [&](std::size_t begin, std::size_t end) {
    struct Turn {
      MapCoreShare* cores;
      explicit Turn(MapCoreShare* c) : cores(c) {
        if (cores) cores->take();
      }
      ~Turn() {
        if (cores) cores->give();
      }
      Turn(const Turn&) = delete;
      Turn& operator=(const Turn&) = delete;
    } turn(cores);
    for (std::size_t k = begin; k < end; ++k) {
      const MapShapes::Shape& p = shapes.parcels[k];
      const Point at = map_label_spot(*p.points, tolerance).at;
      out.points_[k] = at;
      if (k >= measured) continue;
      const Text& nr = (*shapes.dzialki)[p.index].nr;
      if (!nr || nr->empty()) continue;
      const double hw = text_width_px[k] * 0.5 + margin_px;
      const double hh = line_px * 0.5 + margin_px;
      if (!(text_width_px[k] > 0.0 && hh > 0.0 && std::isfinite(hw) && std::isfinite(hh))) continue;
      const double fit = map_box_fit(*p.points, at, hw, hh);
      if (!(fit <= s_max)) continue;
      all[k] = Label{
          .k = static_cast<std::uint32_t>(k), .fit = fit, .hw = hw, .hh = hh, .at = {.e = at.second, .n = at.first}};
      has[k] = 1;
    }
  });
  std::vector<Label> boxes;
  for (std::size_t k = 0; k < count; ++k) {
    if (has[k]) boxes.push_back(all[k]);
  }
  std::sort(boxes.begin(), boxes.end(),
            [](const Label& a, const Label& b) { return a.fit != b.fit ? a.fit < b.fit : a.k < b.k; });

  // Squeezed like the grid: half spans, so that no difference of two coordinates of the extent
  // overflows.
  const double half = std::max({x.e1 * 0.5 - x.e0 * 0.5, x.n1 * 0.5 - x.n0 * 0.5, 1e-9});
  // A coordinate that is no number (a label point at infinity, which no outline gives) counts as 0: the
  // grid turns these into integers.
  auto squeeze = [half](double c, double c_min) {
    const double u = (c * 0.5 - c_min * 0.5) / half * 0.5;
    return u >= 0.0 ? std::min(u, 1.0) : 0.0;
  };
  auto square_at = [&](const Label& b, double s) {
    const double re = b.hw / s, rn = b.hh / s;
    return ShownGrid::Square{squeeze(b.at.e - re, x.e0), squeeze(b.at.n - rn, x.n0), squeeze(b.at.e + re, x.e0),
                             squeeze(b.at.n + rn, x.n0)};
  };

  // Going down the order: each label is shown from its fit on, except where a label before it is shown
  // and the two overlap.
  std::vector<std::vector<MapLabelIndex::Span>> spans(count);
  std::vector<std::uint32_t> place(count, 0);  // label k's position in `boxes`
  for (std::uint32_t i = 0; i < boxes.size(); ++i) place[boxes[i].k] = i;
  ShownGrid grid(count);
  std::vector<MapLabelIndex::Span> blocked;
  std::uint32_t query = 0;
  for (const Label& a : boxes) {
    blocked.clear();
    grid.query(square_at(a, a.fit), query++, [&](std::uint32_t k) {
      const Label& b = boxes[place[k]];
      const double until = apart(a, b);
      if (!(until > a.fit)) return;
      for (const MapLabelIndex::Span& sp : spans[k]) {
        const double from = std::max(sp.from, a.fit);
        const double to = std::min(sp.to, until);
        if (from < to) blocked.push_back({from, to});
      }
    });
    std::sort(blocked.begin(), blocked.end(),
              [](const MapLabelIndex::Span& p, const MapLabelIndex::Span& q) { return p.from < q.from; });
    std::vector<MapLabelIndex::Span>& mine = spans[a.k];
    double from = a.fit;
    for (const MapLabelIndex::Span& b : blocked) {
      if (b.from > from) mine.push_back({from, b.from});
      from = std::max(from, b.to);
    }
    if (from <= s_max) mine.push_back({from, kInfinity});
    if (mine.empty()) continue;
    const ShownGrid::Square q = square_at(a, mine.front().from);
    grid.insert(a.k, q);
  }

  for (std::size_t k = 0; k < count; ++k) {
    out.offsets_[k + 1] = out.offsets_[k] + static_cast<std::uint32_t>(spans[k].size());
  }
  out.spans_.reserve(out.offsets_[count]);
  for (const auto& s : spans) out.spans_.insert(out.spans_.end(), s.begin(), s.end());
  return out;
}

std::vector<std::uint32_t> map_labels_in(const MapShapes& shapes, const MapLabelIndex& labels, const MapRect& area,
                                         double s) {
  std::vector<std::uint32_t> out;
  if (labels.size() != shapes.parcels.size()) return out;
  shapes.parcel_index.query(area, [&](std::uint32_t k) {
    const Point& at = labels.at(k);
    if (at.second >= area.e0 && at.second <= area.e1 && at.first >= area.n0 && at.first <= area.n1 &&
        labels.shown(k, s)) {
      out.push_back(k);
    }
  });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace terravid::app
