#include "app/logic/map_outline.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/logic/map_geometry.hpp"

namespace terravid::app {

std::vector<MapRing> map_rings(const Outline& points) {
  std::vector<MapRing> rings;
  std::size_t begin = 0;
  std::size_t count = 0;  // the points of the ring being read so far
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (count > 0 && points[i] == points[i - 1]) continue;
    if (count >= 3 && points[i] == points[begin]) {
      rings.push_back({begin, i});
      begin = i + 1;
      count = 0;
      continue;
    }
    ++count;
  }
  if (count >= 3) rings.push_back({begin, points.size()});
  return rings;
}

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

MapVec operator-(MapVec a, MapVec b) { return {a.e - b.e, a.n - b.n}; }
double dot(MapVec a, MapVec b) { return a.e * b.e + a.n * b.n; }

struct Rings {
  // The outline's first point; the others are taken from it: the register's coordinates run to millions
  // of metres, and differences near them keep more digits.
  MapVec origin;
  // A power of two the differences are multiplied by, 1 but for outlines far wider than any parcel: it
  // keeps them below 2^300, so that no square of a distance nor cube of the centroid runs past the doubles.
  double scale = 1.0;
  std::vector<MapVec> pts;          // every ring's points, without the repeat that closes it
  std::vector<std::uint32_t> ends;  // where each ring ends in pts

  // `p` as a point of pts.
  MapVec local(const Point& p) const {
    if (scale == 1.0) return {p.second - origin.e, p.first - origin.n};
    return {p.second * scale - origin.e * scale, p.first * scale - origin.n * scale};
  }
  // A point of pts as (northing, easting).
  Point absolute(MapVec v) const {
    if (scale == 1.0) return {origin.n + v.n, origin.e + v.e};
    return {(origin.n * scale + v.n) / scale, (origin.e * scale + v.e) / scale};
  }

  template <class Edge>
  void each_edge(Edge edge) const {
    std::size_t begin = 0;
    for (const std::uint32_t end : ends) {
      for (std::size_t i = begin, j = end - 1; i < end; j = i++) edge(pts[j], pts[i]);
      begin = end;
    }
  }

  bool inside(MapVec p) const {
    bool in = false;
    each_edge([&](MapVec a, MapVec b) {
      if ((a.n > p.n) != (b.n > p.n) && p.e < a.e + (b.e - a.e) * (p.n - a.n) / (b.n - a.n)) in = !in;
    });
    return in;
  }
};

Rings read_rings(const Outline& points) {
  Rings r;
  if (points.empty()) return r;
  r.origin = {points.front().second, points.front().first};
  const std::vector<MapRing> rings = map_rings(points);
  // Half the spans: their difference is finite for any finite coordinates.
  double half = 0.0;
  for (const MapRing& ring : rings) {
    for (std::size_t i = ring.begin; i < ring.end; ++i) {
      half = std::max({half, std::abs(points[i].second * 0.5 - r.origin.e * 0.5),
                       std::abs(points[i].first * 0.5 - r.origin.n * 0.5)});
    }
  }
  constexpr int kMaxExponent = 300;
  if (half > std::ldexp(1.0, kMaxExponent - 1)) r.scale = std::ldexp(1.0, kMaxExponent - 2 - std::ilogb(half));
  for (const MapRing& ring : rings) {
    map_ring_points(points, ring, [&](std::size_t i) { r.pts.push_back(r.local(points[i])); });
    r.ends.push_back(static_cast<std::uint32_t>(r.pts.size()));
  }
  return r;
}

// The squared distance from p to the segment from a to b.
double distance2(MapVec p, MapVec a, MapVec b) {
  const MapVec ab = b - a;
  const MapVec ap = p - a;
  const double len2 = dot(ab, ab);
  double t = len2 > 0.0 ? dot(ap, ab) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const MapVec d{ap.e - t * ab.e, ap.n - t * ab.n};
  return dot(d, d);
}

// A square of the search: its centre, half its side, the signed distance from its centre to the outline
// (negative outside), a bound on that distance anywhere in the square, and the edges that can be the
// nearest to a point of it.
struct Cell {
  MapVec centre;
  double half_side = 0.0;
  double distance = 0.0;
  double bound = 0.0;
  std::uint32_t first = 0;  // its edges in PoleSearch's pool
  std::uint32_t count = 0;
  std::uint32_t nearest = 0;  // the edge nearest to its centre
};

// A square waiting in the search's queue: its bound and where it is kept. The queue orders by the bound
// alone and moves these, a third of a square's size, up and down the heap.
struct Waiting {
  double bound = 0.0;
  std::uint32_t cell = 0;
  bool operator<(const Waiting& o) const { return bound < o.bound; }
};

// What one search needs besides the rings, kept by each thread from one search to the next, so that a
// run over a county's parcels allocates it once instead of for every parcel.
struct SearchRoom {
  struct Edge {
    MapVec a;
    MapVec ab;
    double inv_len2;  // 0 for an edge of no length
    // What the ridge bound asks of an edge for every square, worked out once: the unit normal to its
    // left, the sum of that normal's absolute parts, and how far along the edge a step of one unit
    // along both axes moves at most (the sum of ab's absolute parts over its squared length).
    MapVec normal;
    double normal_reach;
    double along;
  };
  struct Side {
    double dist;
    MapVec normal;  // unit normal from the edge toward the square's centre
  };
  std::vector<Edge> edges;
  std::vector<std::uint32_t> all;
  std::vector<std::uint32_t> pool;
  std::vector<double> dist2;
  std::vector<Side> near;
  std::vector<Cell> cells;
  std::vector<Waiting> queue;

  // Gives back what an outline of very many points took, so that a thread does not hold it for good.
  void trim() {
    constexpr std::size_t kKept = std::size_t{1} << 16;
    if (pool.capacity() > kKept) pool = {};
    if (cells.capacity() > kKept) cells = {}, queue = {};
    if (edges.capacity() > kKept) edges = {}, all = {}, dist2 = {}, near = {};
  }
};

// Where the search stands when a square is asked for: its best distance, and how much a square must
// promise beyond it to be split and how much it must hold beyond it to be the new best.
struct Stand {
  double best = -kInfinity;
  double tolerance = 0.0;
  double better = 0.0;
};

// The largest circle inside the outline by branch and bound over squares (the pole of inaccessibility):
// a square whose bound cannot beat the best centre by more than the tolerance is given up, the others
// are split in four. A square hands its four parts only the edges that can be nearest to a point of it,
// so that the deep squares around the centre look at a few edges instead of all.
class PoleSearch {
 public:
  PoleSearch(const Rings& rings, SearchRoom& room)
      : rings_(rings), edges_(room.edges), all_(room.all), pool_(room.pool), dist2_(room.dist2), near_(room.near) {
    edges_.clear();
    pool_.clear();
    rings.each_edge([this](MapVec a, MapVec b) {
      const MapVec ab = b - a;
      const double len2 = dot(ab, ab);
      const double inv_len2 = len2 > 0.0 ? 1.0 / len2 : 0.0;
      const double inv_len = std::sqrt(inv_len2);
      const MapVec normal{-ab.n * inv_len, ab.e * inv_len};
      edges_.push_back({a, ab, inv_len2, normal, std::abs(normal.e) + std::abs(normal.n),
                        (std::abs(ab.e) + std::abs(ab.n)) * inv_len2});
    });
    all_.resize(edges_.size());
    for (std::uint32_t i = 0; i < all_.size(); ++i) all_[i] = i;
  }

  // The square at c with half side h, inside `parent` when one is given. Given where the search stands, a
  // square that it would give up unsplit without taking its centre is not worked out (`dropped`): its
  // bound is then one no less than its own, worked out from the nearest edge found so far.
  Cell cell(MapVec c, double h, const Cell* parent = nullptr, const Stand& stand = {}) {
    Cell out{c, h, 0.0, 0.0, 0, 0};
    // Room for this square's edges first: they are copied from the pool itself.
    const std::size_t room = pool_.size() + (parent ? parent->count : all_.size());
    if (pool_.capacity() < room) pool_.reserve(std::max(room, 2 * pool_.capacity()));
    const std::uint32_t* from = parent ? pool_.data() + parent->first : all_.data();
    const std::uint32_t n = parent ? parent->count : static_cast<std::uint32_t>(all_.size());
    dist2_.resize(n);
    // Most squares are given up as soon as one near edge shows that they cannot beat the best centre: a
    // squared distance below which that may hold, checked edge by edge without a root, then the test the
    // search itself makes (inside or out, a square's distance is at most the nearest edge's so far).
    const double enough = std::min(stand.best + stand.tolerance - h * kRoot2, stand.best + stand.better);
    const double enough2 = enough > 0.0 ? enough * enough * (1.0 + 1e-12) : -1.0;
    auto distance2 = [&](std::uint32_t e) {
      const Edge& edge = edges_[e];
      const MapVec ap = c - edge.a;
      const double t = std::clamp(dot(ap, edge.ab) * edge.inv_len2, 0.0, 1.0);
      const MapVec d{ap.e - t * edge.ab.e, ap.n - t * edge.ab.n};
      return dot(d, d);
    };
    auto given_up = [&](double nearest2) {
      if (!(nearest2 <= enough2)) return false;
      const double most = std::sqrt(nearest2);
      out.bound = most + h * kRoot2;
      return !(most > stand.best + stand.better) && out.bound - stand.best <= stand.tolerance;
    };
    // The edge nearest to the parent's centre is most often the nearest to this one's too, and alone
    // shows most of the squares that are given up.
    dropped = true;
    if (parent && given_up(distance2(parent->nearest))) return out;
    double best = kInfinity;
    for (std::uint32_t i = 0; i < n; ++i) {
      dist2_[i] = distance2(from[i]);
      // Only a nearer edge can make a square one to give up.
      if (dist2_[i] < best) {
        best = dist2_[i];
        out.nearest = from[i];
        if (given_up(best)) return out;
      }
    }
    dropped = false;
    const double dist = std::sqrt(best);
    // A parent that no edge crosses lies wholly on one side, and so does every part of it.
    const bool in =
        parent && std::abs(parent->distance) > parent->half_side * kRoot2 ? parent->distance > 0.0 : rings_.inside(c);
    out.distance = in ? dist : -dist;
    out.bound = out.distance + h * kRoot2;
    // The nearest edge to a point of this square lies within dist + 2·h·√2 of its centre.
    const double reach = dist + 2.0 * h * kRoot2;
    const double reach2 = reach * reach;
    const std::size_t start = pool_.size();
    out.first = static_cast<std::uint32_t>(start);
    // Within the room made above, so that `from` stays where it is; written without a branch.
    pool_.resize(start + n);
    std::uint32_t* to = pool_.data() + start;
    const double* d2 = dist2_.data();
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      to[kept] = from[i];
      kept += d2[i] <= reach2 ? 1 : 0;
    }
    pool_.resize(start + kept);
    out.count = kept;
    return out;
  }

  // A tighter bound for a square on the ridge between two edges that face each other (a strip, the long
  // sides of a rectangle), where the plain bound exceeds the distance by the square's half diagonal at
  // every size, so that the whole ridge would be split down to the tolerance. Inside the square the
  // distance to the outline is at most the distance to either edge, and so at most their mean, which
  // changes across the square only as much as the two edges' directions differ.
  void tighten(Cell& cell) {
    if (cell.distance <= 0.0) return;
    near_.clear();
    for (std::uint32_t i = cell.first; i < cell.first + cell.count; ++i) {
      const Edge& edge = edges_[pool_[i]];
      if (edge.inv_len2 == 0.0) continue;
      // Every point of the square projects into the edge, and the square lies on one side of its line.
      const MapVec ap = cell.centre - edge.a;
      const double t = dot(ap, edge.ab) * edge.inv_len2;
      const double spread = cell.half_side * edge.along;
      if (t - spread < 0.0 || t + spread > 1.0) continue;
      // The distance to the edge's line, by the side of it the centre lies on.
      const double side = dot(ap, edge.normal);
      const double dist = std::abs(side);
      if (!(dist > cell.half_side * edge.normal_reach)) continue;
      near_.push_back({dist, side > 0.0 ? edge.normal : MapVec{-edge.normal.e, -edge.normal.n}});
    }
    if (near_.size() < 2) return;
    const Side first =
        *std::min_element(near_.begin(), near_.end(), [](const Side& a, const Side& b) { return a.dist < b.dist; });
    double facing = kInfinity;
    MapVec sum{};
    for (const Side& s : near_) {
      if (dot(s.normal, first.normal) < -0.5 && s.dist < facing) {
        facing = s.dist;
        sum = {s.normal.e + first.normal.e, s.normal.n + first.normal.n};
      }
    }
    if (facing == kInfinity) return;
    cell.bound =
        std::min(cell.bound, (first.dist + facing) * 0.5 + cell.half_side * (std::abs(sum.e) + std::abs(sum.n)) * 0.5);
  }

 public:
  // The last square asked for was given up before it was worked out.
  bool dropped = false;

 private:
  static constexpr double kRoot2 = 1.4142135623730951;
  using Edge = SearchRoom::Edge;
  using Side = SearchRoom::Side;
  const Rings& rings_;
  std::vector<Edge>& edges_;
  std::vector<std::uint32_t>& all_;
  std::vector<std::uint32_t>& pool_;
  std::vector<double>& dist2_;
  std::vector<Side>& near_;
};

// The area centroid of the rings, each counted with the sign of its turning (a hole turns the other
// way); none for rings that enclose no area.
std::optional<MapVec> centroid(const Rings& r) {
  double area = 0.0, cx = 0.0, cy = 0.0;
  r.each_edge([&](MapVec a, MapVec b) {
    const double cross = a.e * b.n - b.e * a.n;
    area += cross;
    cx += (a.e + b.e) * cross;
    cy += (a.n + b.n) * cross;
  });
  if (area == 0.0 || !std::isfinite(area)) return std::nullopt;
  return MapVec{cx / (3.0 * area), cy / (3.0 * area)};
}

// The mean of one coordinate of `points`. Where the plain sum runs past the largest double, the sum of
// the shares, kept between the smallest and largest value: only its last rounding can carry it past them.
template <class Coordinate>
double mean_of(const Outline& points, Coordinate coordinate) {
  double sum = 0.0;
  for (const Point& p : points) sum += coordinate(p);
  const double count = static_cast<double>(points.size());
  if (std::isfinite(sum)) return sum / count;
  sum = 0.0;
  double lo = kInfinity, hi = -kInfinity;
  for (const Point& p : points) {
    const double c = coordinate(p);
    sum += c / count;
    lo = std::min(lo, c);
    hi = std::max(hi, c);
  }
  return std::clamp(sum, lo, hi);
}

Point mean_point(const Outline& points) {
  return {mean_of(points, [](const Point& p) { return p.first; }),
          mean_of(points, [](const Point& p) { return p.second; })};
}

}  // namespace

LabelSpot map_label_spot(const Outline& points, double tolerance) {
  LabelSpot none{points.empty() ? Point{} : mean_point(points), 0.0, 0.0};
  const Rings rings = read_rings(points);
  if (rings.ends.empty()) return none;
  const MapRect box = map_box_of(rings.pts);
  const double width = box.e1 - box.e0;
  const double height = box.n1 - box.n0;
  if (!(width > 0.0 && height > 0.0) || !std::isfinite(width) || !std::isfinite(height)) return none;
  // A tolerance below what the coordinates can tell apart would never end the search.
  tolerance = std::max(tolerance * rings.scale, std::max(width, height) * 1e-12);

  thread_local SearchRoom room;
  struct Trim {
    SearchRoom& room;
    ~Trim() { room.trim(); }
  } trim{room};
  PoleSearch search(rings, room);
  std::vector<Cell>& kept = room.cells;
  kept.clear();
  // A heap by the bound, the best on top (what std::priority_queue does, on storage that is kept).
  std::vector<Waiting>& queue = room.queue;
  queue.clear();
  auto push = [&](const Cell& c) {
    queue.push_back({c.bound, static_cast<std::uint32_t>(kept.size())});
    std::push_heap(queue.begin(), queue.end());
    kept.push_back(c);
  };
  // Squares as large as the shorter side cover the box; a very long box gets fewer, larger ones.
  const double side = std::max(std::min(width, height), std::max(width, height) / 64.0);
  int cells = 0;
  for (double x = box.e0; x < box.e1; x += side) {
    for (double y = box.n0; y < box.n1; y += side) {
      push(search.cell({x + side / 2, y + side / 2}, side / 2));
      ++cells;
    }
  }
  // The centroid first, and kept against centres that are only as good, so that a shape with a whole
  // ridge of equally good centres (a rectangle) gets its middle.
  const MapVec mid{box.e0 + width / 2, box.n0 + height / 2};
  Cell best = search.cell(centroid(rings).value_or(mid), 0.0);
  const Cell middle = search.cell(mid, 0.0);
  if (middle.distance > best.distance) best = middle;
  const double better = tolerance * 1e-3;
  double bound = -kInfinity;
  while (!queue.empty()) {
    Cell c = kept[queue.front().cell];
    std::pop_heap(queue.begin(), queue.end());
    queue.pop_back();
    if (c.distance > best.distance + better) best = c;
    // The ridge bound costs a second pass over the edges: only for a square the plain bound keeps.
    if (c.bound - best.distance > tolerance) search.tighten(c);
    if (c.bound - best.distance <= tolerance || cells >= MAP_SPOT_MAX_SQUARES) {
      bound = std::max(bound, c.bound);
      continue;
    }
    const double h = c.half_side / 2;
    for (const MapVec off : {MapVec{-h, -h}, MapVec{h, -h}, MapVec{-h, h}, MapVec{h, h}}) {
      const Cell part =
          search.cell({c.centre.e + off.e, c.centre.n + off.n}, h, &c, {best.distance, tolerance, better});
      if (search.dropped) {
        bound = std::max(bound, part.bound);
      } else {
        push(part);
      }
      ++cells;
    }
  }
  if (!(best.distance > 0.0)) return none;
  return {rings.absolute(best.centre), best.distance / rings.scale, std::max(bound, best.distance) / rings.scale};
}

namespace {

// The least, over the segment from p0 to p1 (taken from the box's centre), of the larger of |x| / hw and
// |y| / hh: how far the box can grow before it meets the segment, as a share of its full size. The
// quantity is convex and piecewise linear along the segment, so its least value lies at an end or where
// x or y is 0 or |x| / hw equals |y| / hh.
double box_reach(MapVec p0, MapVec p1, double hw, double hh) {
  const double u0 = p0.e / hw, v0 = p0.n / hh;
  const double du = (p1.e - p0.e) / hw, dv = (p1.n - p0.n) / hh;
  auto at = [&](double t) { return std::max(std::abs(u0 + t * du), std::abs(v0 + t * dv)); };
  double best = std::min(at(0.0), at(1.0));
  auto root = [&](double value, double slope) {
    if (slope == 0.0) return;
    const double t = -value / slope;
    if (t > 0.0 && t < 1.0) best = std::min(best, at(t));
  };
  root(u0, du);
  root(v0, dv);
  root(u0 - v0, du - dv);
  root(u0 + v0, du + dv);
  return best;
}

}  // namespace

double map_box_fit(const Outline& points, Point at, double half_w, double half_h) {
  if (!(half_w > 0.0 && half_h > 0.0)) return kInfinity;
  const Rings rings = read_rings(points);
  if (rings.ends.empty()) return kInfinity;
  const MapVec c = rings.local(at);
  if (!rings.inside(c)) return kInfinity;
  double reach = kInfinity;
  rings.each_edge([&](MapVec a, MapVec b) { reach = std::min(reach, box_reach(a - c, b - c, half_w, half_h)); });
  // The reach is in scaled units; a fit that runs past the doubles is none.
  const double fit = rings.scale / reach;
  if (fit > 0.0 && std::isfinite(fit)) return fit;
  return kInfinity;
}

std::vector<float> map_point_weights(const Outline& points) {
  const std::size_t n = points.size();
  std::vector<float> weight(n, 0.0f);
  if (n == 0) return weight;
  const MapVec origin{points.front().second, points.front().first};
  auto vec = [&](std::size_t i) { return MapVec{points[i].second - origin.e, points[i].first - origin.n}; };
  constexpr float kKept = std::numeric_limits<float>::infinity();
  struct Span {
    std::size_t from, to;
    float parent;
  };
  std::vector<Span> todo;
  std::vector<std::size_t> kept;
  // Each ring from its first point to the repeat that closes it (or to its last point), then what
  // follows the last ring as an open line.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (const MapRing& ring : map_rings(points)) runs.emplace_back(ring.begin, std::min(ring.end, n - 1));
  if (runs.empty() || runs.back().second + 1 < n) runs.emplace_back(runs.empty() ? 0 : runs.back().second + 1, n - 1);
  for (const auto& [start, end] : runs) {
    // Its ends and the points that reach furthest north, south, east and west are always drawn, so that
    // a ring keeps its box (and an area) at every detail; the spans between them are simplified.
    kept.assign({start, end});
    std::size_t lo_n = start, hi_n = start, lo_e = start, hi_e = start;
    for (std::size_t i = start; i <= end; ++i) {
      if (points[i].first < points[lo_n].first) lo_n = i;
      if (points[i].first > points[hi_n].first) hi_n = i;
      if (points[i].second < points[lo_e].second) lo_e = i;
      if (points[i].second > points[hi_e].second) hi_e = i;
    }
    kept.insert(kept.end(), {lo_n, hi_n, lo_e, hi_e});
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      weight[kept[i]] = kKept;
      if (i + 1 < kept.size()) todo.push_back({kept[i], kept[i + 1], kKept});
    }
    while (!todo.empty()) {
      const Span s = todo.back();
      todo.pop_back();
      if (s.to - s.from < 2) continue;
      const MapVec a = vec(s.from), b = vec(s.to);
      double far = -1.0;
      std::size_t mid = s.from + 1;
      for (std::size_t i = s.from + 1; i < s.to; ++i) {
        const double d = distance2(vec(i), a, b);
        if (d > far) {
          far = d;
          mid = i;
        }
      }
      // Never more than the span's own weight, so that what is drawn at any τ is a simplification of
      // what is drawn at any smaller τ; a point on the line between the span's ends adds nothing.
      const float w = std::min(s.parent, static_cast<float>(std::sqrt(far)));
      weight[mid] = w;
      todo.push_back({s.from, mid, w});
      todo.push_back({mid, s.to, w});
    }
  }
  return weight;
}

}  // namespace terravid::app
