// The parcel maps: the tab's canvas and the separate map windows, their drawing, navigation and click
// selection.
//
// Each canvas has one record: its window, its view state, its items and whether a drawing is asked for.
// Handlers change the view state and ask for a drawing; the drawing runs once the event loop is idle, as
// Tk's own widgets redisplay, so that a burst of queued events is drawn once, in the view they left. A
// canvas that cannot be seen waits for its mapping.
//
// The shapes (with their point weights and spatial indexes), then the label points and scales of a
// loaded model are made once, on a worker, as soon as the load ends, whether a map is shown or not. The
// shapes are posted as soon as they are made and the labels, most of the work, after them: a map shown
// before they arrive draws its outlines when the shapes come and adds the labels when they do. Nothing
// posted is written afterwards; the labels are an object of their own.
//
// A canvas holds items only for what its view can see: the outlines whose boxes meet the view widened by
// a margin, found through the loaded file's spatial index, and the labels whose points lie in the view
// and a margin and that can be read at its scale. A view change deletes the labels that fall out of
// their margin and, on a crowded canvas, parks the outlines furthest beyond a wider one (puts them off
// the window, out of the later scalings, until a view needs them again), moves and scales the others
// ("scale" and "move" are exactly the zoom about a point and the pan of the transform), and makes
// those that come in. Outlines are drawn with the points that
// matter at the view's scale: within a pixel of the stored shape, refined in steps of four in scale for
// the items in view. A tick change reconfigures only the polygons whose look changed, by item id.
#include "app/window/map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/logic/map_core_share.hpp"
#include "app/logic/map_labels.hpp"
#include "app/logic/map_view.hpp"
#include "app/logic/test_setting.hpp"
#include "app/tk/font.hpp"
#include "app/tk/post.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/threads.hpp"
#include "terravid/checks/problems.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// An outline's item on one canvas.
struct Item {
  Obj id;                  // none: not on the canvas
  std::int8_t level = -1;  // the detail its coordinates were made at
  MapLook look = MapLook::plain;
};

// Outlines a crowded canvas has put aside: moved off the canvas's window, left out of every scaling
// and move, and otherwise still in the transform they were shown in, so that a view that needs them
// again shows them by one scaling of the group instead of making them anew. Moved, not hidden: Tk
// configures each item again for a change of its state, which cost a group's return twice its
// scaling.
struct Parked {
  Obj tag;                               // the group's canvas tag, beside kParkedTag
  MapTransform shown;                    // the transform its items' coordinates stand in, moved aside
  MapRect clear;                         // no outline of the group meets it
  std::vector<std::uint32_t> parcels;    // positions in MapShapes::parcels (their looks may be out of date)
  std::vector<std::uint32_t> buildings;  // and in MapShapes::buildings
};

// The items of one canvas.
struct MapItems {
  std::uint64_t made_for = 0;  // number of the work whose shapes its items show; 0: none
  bool hint = false;           // the hint text is its one item
  std::vector<Item> parcels;   // by position in MapShapes::parcels
  std::vector<Item> buildings;
  std::vector<std::uint32_t> live_parcels;  // the positions of those on the canvas
  std::vector<std::uint32_t> live_buildings;
  std::vector<Obj> labels;  // by position in MapShapes::parcels; none where no label is on the canvas
  std::vector<std::uint32_t> live_labels;
  std::vector<Parked> parked;  // the outlines put aside, not counted in live_parcels and live_buildings
  // The tags of groups shown again, which their items still carry: the next group that takes one of
  // them takes it off them first, on a step in rather than the step out that showed them.
  std::vector<Obj> spare_tags;
  std::uint64_t groups_made = 0;    // names the next new group tag
  std::optional<MapRect> complete;  // every outline that meets this rectangle is shown on the canvas
  // Hidden items that keep the layers: parcels below the first, buildings between the two, labels above.
  Obj parcels_top;
  Obj buildings_top;
  MapTransform shown;  // the transform its items' coordinates stand in
};

// The canvas binding tag of every map: a tag of its own, so that the canvas's other handlers (the
// tooltip's press handler) still run beside the map's.
constexpr const char* kNavTag = "TerravidMap";
// The tag of the items made by one drawing until they are put in their layer.
constexpr const char* kNewTag = "nowy";
// The tag of every parked outline, beside its group's.
constexpr const char* kParkedTag = "odlozony";
// Where a parked group's left edge goes: further right than any canvas's window reaches, and far enough
// below Tk's int boxes that a county's width at the deepest zoom still fits beside it.
constexpr double kParkedX = 2097152.0;

// Shares of the view's width and height on each side: outlines are made for the view and the first
// margin and, once a canvas shows more than kKeptItems of them, those beyond the second are parked
// (moved off the window and left out of the scalings), the furthest first, until kKeptItems are
// shown; labels are made for the view and the third. Making an item costs Tk about ten times what
// scaling it does, so a map of a town shows every outline it has made; at county size each outline
// shown costs every later step and pan its scaling or move: 50 000 items scale in about as long as Tk
// draws the views of the first steps past the sixth. A step back out shows a parked group again by
// one scaling of it, where making its outlines anew cost a step out several times the step in.
constexpr double kMakeMargin = 0.1;
constexpr double kKeepMargin = 0.5;
constexpr double kLabelMargin = 0.25;
constexpr std::size_t kKeptItems = 50000;

// Milliseconds from the end of a load to the start of its map work.
constexpr int kLaunchDelayMs = 100;

// kKeptItems, or for a test run (TERRAVID_TEST_DRIVER set) TERRAVID_TEST_MAP_KEPT_ITEMS, so that a test
// reaches the deletions with a smaller file.
std::size_t kept_items() {
  static const std::size_t kept = [] {
    const char* value = test_setting("TERRAVID_TEST_MAP_KEPT_ITEMS");
    std::size_t n = 0;
    if (value == nullptr) return kKeptItems;
    const std::string_view text(value);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && end == text.data() + text.size() && n > 0 ? n : kKeptItems;
  }();
  return kept;
}

// For a test run (TERRAVID_TEST_DRIVER set) with TERRAVID_TEST_MAP_HOLD_LABELS set, the label work of
// every load waits, once its shapes are posted, until the driver calls ::tv::map_release_labels: a test
// reads back a map drawn before its labels came, without timing.
bool holds_labels() {
  static const bool hold = [] {
    const char* value = test_setting("TERRAVID_TEST_MAP_HOLD_LABELS");
    return value != nullptr && *value != '\0';
  }();
  return hold;
}

// The gate of holds_labels: shut until released, then open for good.
class LabelHold {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [this] { return open_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// The detail of a view at scale s: level L draws the points whose weight is at least
// 0.25 / (ref · 4^L), within a quarter of a pixel of the stored outline at ref · 4^L and within a pixel
// at the next level's scale; `ref` is the fit scale of a canvas of 1024 pixels, so that the first steps
// from a fit change no coordinates.
int detail_level(double s, double ref) {
  if (!(s > ref)) return 0;
  return static_cast<int>(std::min(60.0, std::floor(std::log(s / ref) / std::log(4.0))));
}
float detail_weight(int level, double ref) { return static_cast<float>(0.25 / (ref * std::ldexp(1.0, 2 * level))); }

}  // namespace

// One map canvas: the tab's or a separate window's.
struct MapCanvas {
  ParcelMap* owner = nullptr;
  std::string window;  // the separate window it fills; empty for the tab's
  std::string path;
  MapViewState view;
  MapItems items;
  bool pending = false;  // a drawing is asked for at idle
  std::uint64_t drawings = 0;
};

// What the workers make of one loaded model for every map.
struct MapWork {
  std::shared_ptr<const MapShapes> shapes;
  std::shared_ptr<const ProblemSet> problem;
  std::vector<bool> flagged;  // each drawn parcel is in the problem set
  double detail_ref = 1.0;    // see detail_level
};

struct MapState {
  // The model the latest work was started for, and its number.
  std::shared_ptr<const std::vector<Parcel>> for_dzialki;
  std::shared_ptr<const RegisterMeta> for_meta;
  std::shared_ptr<const ProblemSet> for_problem;
  std::uint64_t started = 0;
  // The latest work whose shapes arrived, its number and, once they arrived, its labels.
  std::shared_ptr<const MapWork> work;
  std::uint64_t generation = 0;
  std::shared_ptr<const MapLabelIndex> labels;
  tk::TimerId launch_timer = 0;  // starts the latest work's worker
  // The cores the label work shares with the drawings, and whether a drawing holds one of them until
  // the idle after it, when it is on the screen.
  std::shared_ptr<MapCoreShare> cores;
  bool cores_held = false;
  tk::Var busy;                     // 1 while the latest work has not brought its labels (tests wait for it)
  std::shared_ptr<LabelHold> hold;  // a test run's gate of the label work; none in a user's run

  std::map<std::string, MapCanvas> canvases;  // by canvas path
  Obj zoom_cmd;                               // {zoom_cmd canvas factor}
  Obj fit_cmd;                                // {fit_cmd canvas}
  bool bound = false;
};

namespace {

MapState& state_of(std::unique_ptr<MapState>& map) {
  if (!map) map = std::make_unique<MapState>();
  return *map;
}

// A coordinate with the text that Tk reads first (see tk::Obj::number).
Obj number_obj(double v) { return Obj::number(v); }

// The coordinates under `t` (x1 y1 x2 y2 …) of the points of `points` whose weight is at least `least`,
// as one list of double objects, for an item's `coords`: Tk reads such a list's numbers as they are,
// where `create` would first make its text (to tell coordinates from options).
Obj coords_of(const Outline& points, std::span<const float> weights, float least, const MapTransform& t,
              tk::NumberList& numbers) {
  numbers.clear();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (weights[i] < least) continue;
    const Point& p = points[i];
    numbers.push_back(map_canvas_coord(t.x(p.second)));
    numbers.push_back(map_canvas_coord(t.y(p.first)));
  }
  return numbers.make_bare();
}

// How many points of `weights` are drawn at `least`.
std::size_t drawn_points(std::span<const float> weights, float least) {
  return static_cast<std::size_t>(
      std::count_if(weights.begin(), weights.end(), [least](float w) { return w >= least; }));
}

// The option words of each look: -fill F -outline O -width W.
struct LookWords {
  std::vector<Obj> words[3];
  LookWords() {
    for (MapLook l : {MapLook::plain, MapLook::flagged, MapLook::ticked}) {
      const MapColours c = map_colours(l);
      words[static_cast<int>(l)] = {"-fill", Obj(c.fill), "-outline", Obj(c.outline), "-width", c.width};
    }
  }
  const std::vector<Obj>& operator[](MapLook l) const { return words[static_cast<int>(l)]; }
};

const LookWords& look_words() {
  static const LookWords w;
  return w;
}

// The labels' font, as their items name it.
Obj label_font() { return Obj::list({"Segoe UI", 8}); }

// The shapes of a model and what its drawings need of them.
std::shared_ptr<const MapWork> make_work(const std::shared_ptr<const std::vector<Parcel>>& dzialki,
                                         std::shared_ptr<const RegisterMeta> meta,
                                         std::shared_ptr<const ProblemSet> problem) {
  auto work = std::make_shared<MapWork>();
  work->shapes = map_shapes(dzialki, std::move(meta));
  const MapShapes& shapes = *work->shapes;
  work->flagged.assign(shapes.parcels.size(), false);
  for (std::size_t k = 0; k < shapes.parcels.size(); ++k) {
    work->flagged[k] = problem->contains((*dzialki)[shapes.parcels[k].index]);
  }
  work->problem = std::move(problem);
  if (!shapes.empty()) work->detail_ref = map_fit_scale(*shapes.extent, 1024, 1024);
  return work;
}

// The drawn parcels' label points and the scales at which each label can be read: `widths` holds each
// parcel's text width in pixels, by position in dzialki; the work runs on the workers `cores` lets run.
std::shared_ptr<const MapLabelIndex> make_labels(const MapShapes& shapes, const std::vector<double>& widths,
                                                 double line, MapCoreShare& cores) {
  std::vector<double> drawn(shapes.parcels.size(), 0.0);
  for (std::size_t k = 0; k < shapes.parcels.size(); ++k) drawn[k] = widths[shapes.parcels[k].index];
  return std::make_shared<const MapLabelIndex>(map_place_labels(shapes, drawn, line, MAP_LABEL_MARGIN, &cores));
}

// The widths in the labels' font of the parcels' numbers, by position; 0 for none. Tk's fonts are the
// event loop's, so this runs there; it measures each character once.
std::vector<double> label_widths(const tk::Interp& ui, const std::vector<Parcel>& dzialki, double& line) {
  const Obj font = label_font();
  const tk::FontMeasure measure(ui, font.str());
  line = ui.call({"font", "metrics", font, "-linespace"}).to_double();
  std::vector<double> widths(dzialki.size(), 0.0);
  for (std::size_t i = 0; i < dzialki.size(); ++i) {
    const Text& nr = dzialki[i].nr;
    if (nr && !nr->empty()) widths[i] = measure.width(*nr);
  }
  return widths;
}

// Moves the items of `c` that `which` names (a tag or a tag expression) from the transform they stand in
// to `t`.
void transform_items(const tk::Interp& ui, const std::string& c, const Obj& which, const MapTransform& from,
                     const MapTransform& t) {
  // Items stand at x = ox' + E·s'. A change of scale is one scaling by k = s/s' about the point that
  // stays in place, x0 = (ox − k·ox') / (1 − k), which puts them at ox + E·s (one pass over the items
  // instead of a scaling and a move); for k very near 1 that point lies far out, so the scaling is about
  // the origin and a move follows.
  const double k = t.s / from.s;
  double dx = t.ox - from.ox;
  double dy = t.oy - from.oy;
  if (std::abs(1.0 - k) >= 1e-3) {
    const double x0 = (t.ox - k * from.ox) / (1.0 - k);
    const double y0 = (t.oy - k * from.oy) / (1.0 - k);
    ui.call({c, "scale", which, number_obj(x0), number_obj(y0), number_obj(k), number_obj(k)});
    dx = dy = 0.0;
  } else if (k != 1.0) {
    ui.call({c, "scale", which, 0, 0, number_obj(k), number_obj(k)});
    dx = t.ox - k * from.ox;
    dy = t.oy - k * from.oy;
  }
  if (dx != 0.0 || dy != 0.0) ui.call({c, "move", which, number_obj(dx), number_obj(dy)});
}

// How far a box lies beyond the view, in the view's widths and heights: the least margin, as
// map_view_area takes it, at which the widened view meets the box; 0 for a box that meets the view,
// infinity where the view's size cannot tell.
double beyond(const MapRect& box, const MapRect& view) {
  const double gx = std::max({0.0, box.e0 - view.e1, view.e0 - box.e1});
  const double gy = std::max({0.0, box.n0 - view.n1, view.n0 - box.n1});
  const double d = std::max(gx / (view.e1 - view.e0), gy / (view.n1 - view.n0));
  return d >= 0.0 ? d : std::numeric_limits<double>::infinity();
}

// One drawing of a canvas whose items show the shapes of `work`: the view and what it needs.
struct Drawing {
  const tk::Interp& ui;
  const std::string& c;
  const MapWork& work;
  const MapShapes& shapes;
  const MapLabelIndex* labels;  // none until they arrive
  MapItems& items;
  MapTransform t;
  MapRect view;   // what the canvas shows
  MapRect keep;   // beyond it, a crowded canvas parks outlines
  MapRect make;   // outlines are made for it
  MapRect label;  // labels are made for it
  int level = 0;
  float least = 0.0F;
  std::vector<bool> ticked;
  tk::NumberList numbers;
};

// Puts the hint on a canvas of a model with nothing to draw.
void show_hint(const tk::Interp& ui, const std::string& c, MapCanvas& mc, std::uint64_t generation) {
  if (!mc.items.hint || mc.items.made_for != generation) {
    ui.call({c, "delete", "all"});
    ui.call({c, "create", "text", 12, 12, "-text", MAP_HINT, "-anchor", "nw", "-fill", MAP_HINT_FILL});
    mc.items = MapItems();
    mc.items.hint = true;
    mc.items.made_for = generation;
  }
  map_clear_view(mc.view);
}

// The view: its transform from the canvas's size and view state, the rectangles of its margins, its
// detail; the items of an earlier model go.
Drawing begin_drawing(const tk::Interp& ui, MapCanvas& mc, const MapWork& work, std::uint64_t generation,
                      const MapLabelIndex* labels, const Session& session) {
  const std::string& c = mc.path;
  const MapShapes& shapes = *work.shapes;
  const int width = ui.call({"winfo", "width", c}).to_int();
  const int height = ui.call({"winfo", "height", c}).to_int();
  const MapTransform t = map_prepare_view(mc.view, *shapes.extent, session.map_stamp(), width, height);
  MapItems& items = mc.items;
  if (items.made_for != generation || items.hint) {
    ui.call({c, "delete", "all"});
    items = MapItems();
    items.made_for = generation;
    items.shown = t;
    items.parcels.resize(shapes.parcels.size());
    items.buildings.resize(shapes.buildings.size());
    items.labels.resize(shapes.parcels.size());
  }
  const int cw = std::max(width, 1);
  const int ch = std::max(height, 1);
  const int level = detail_level(t.s, work.detail_ref);
  return Drawing{ui,
                 c,
                 work,
                 shapes,
                 labels,
                 items,
                 t,
                 map_view_area(t, cw, ch, 0.0),
                 map_view_area(t, cw, ch, kKeepMargin),
                 map_view_area(t, cw, ch, kMakeMargin),
                 map_view_area(t, cw, ch, kLabelMargin),
                 level,
                 detail_weight(level, work.detail_ref),
                 session.ticked_flags(),
                 {}};
}

// The labels the view shows: their points in the view and its margin, readable at its scale. Marks
// them in `wanted` and gives those not yet on the canvas.
std::vector<std::uint32_t> wanted_labels(const Drawing& d, std::vector<char>& wanted) {
  wanted.assign(d.shapes.parcels.size(), 0);
  std::vector<std::uint32_t> coming;
  if (d.labels == nullptr) return coming;
  for (const std::uint32_t k : map_labels_in(d.shapes, *d.labels, d.label, d.t.s)) {
    wanted[k] = 1;
    if (!d.items.labels[k]) coming.push_back(k);
  }
  return coming;
}

// What the canvas's shown items are scaled and moved by: all of them, or those that are not parked.
Obj shown_items(const MapItems& mc) { return mc.parked.empty() ? Obj("all") : Obj(std::string("!") + kParkedTag); }

// Takes the outlines of `live` marked in `going` into `into` (their positions) and tags them with
// `tag`.
void park_marked(Drawing& d, std::vector<std::uint32_t>& live, std::vector<Item>& items, const std::vector<char>& going,
                 const Obj& tag, std::vector<std::uint32_t>& into) {
  std::vector<Obj> words{d.c, "addtag", tag, "withtag", Obj()};
  std::erase_if(live, [&](std::uint32_t k) {
    if (!going[k]) return false;
    words[4] = items[k].id;
    d.ui.call(words);
    into.push_back(k);
    return true;
  });
}

// From a crowded canvas, `excess` outlines over what it shows, parked in a group of their own: of
// those beyond the keep margin, the ones furthest from the view, or all of them where they are fewer.
// Those nearest the view stay shown: the steps back out draw them again.
void park_furthest(Drawing& d, std::size_t excess) {
  MapItems& mc = d.items;
  struct Far {
    double beyond;
    std::uint32_t k;
    bool building;
  };
  std::vector<Far> far;
  auto gather = [&](const std::vector<std::uint32_t>& live, const std::vector<MapShapes::Shape>& shapes,
                    bool building) {
    for (const std::uint32_t k : live) {
      const MapRect& box = shapes[k].box;
      if (!box.meets(d.keep)) far.push_back({beyond(box, d.view), k, building});
    }
  };
  gather(mc.live_parcels, d.shapes.parcels, false);
  gather(mc.live_buildings, d.shapes.buildings, true);
  if (far.empty()) return;
  if (far.size() > excess) {
    std::nth_element(far.begin(), far.begin() + static_cast<std::ptrdiff_t>(excess), far.end(),
                     [](const Far& a, const Far& b) { return a.beyond > b.beyond; });
    far.resize(excess);
  }
  std::vector<char> parcels(mc.parcels.size(), 0);
  std::vector<char> buildings(mc.buildings.size(), 0);
  for (const Far& f : far) (f.building ? buildings : parcels)[f.k] = 1;
  Parked group{Obj(), mc.shown, d.keep, {}, {}};
  if (mc.spare_tags.empty()) {
    group.tag = Obj(kParkedTag + std::to_string(++mc.groups_made));
  } else {
    group.tag = std::move(mc.spare_tags.back());
    mc.spare_tags.pop_back();
    d.ui.call({d.c, "dtag", group.tag});
  }
  park_marked(d, mc.live_parcels, mc.parcels, parcels, group.tag, group.parcels);
  park_marked(d, mc.live_buildings, mc.buildings, buildings, group.tag, group.buildings);
  d.ui.call({d.c, "addtag", kParkedTag, "withtag", group.tag});
  // Every item lies right of the extent's left edge, x = ox, but for its outline's width.
  const double dx = kParkedX - mc.shown.ox;
  d.ui.call({d.c, "move", group.tag, number_obj(dx), 0});
  group.shown.ox = kParkedX;
  mc.parked.push_back(std::move(group));
}

// Put aside first, so that what goes is neither moved nor scaled: labels no longer wanted are deleted
// and, on a crowded canvas, the outlines furthest beyond the wider margin parked.
void drop_unwanted(Drawing& d, const std::vector<char>& wanted) {
  MapItems& mc = d.items;
  std::vector<Obj> gone{d.c, "delete"};
  std::erase_if(mc.live_labels, [&](std::uint32_t k) {
    if (wanted[k]) return false;
    gone.push_back(std::move(mc.labels[k]));
    mc.labels[k] = Obj();
    return true;
  });
  if (gone.size() > 2) d.ui.call(gone);
  const std::size_t live = mc.live_parcels.size() + mc.live_buildings.size();
  const bool crowded = live > kept_items();
  if (crowded) park_furthest(d, live - kept_items());
  if (crowded && mc.complete) {
    const MapRect& k = *mc.complete;
    const MapRect both{std::max(k.e0, d.keep.e0), std::max(k.n0, d.keep.n0), std::min(k.e1, d.keep.e1),
                       std::min(k.n1, d.keep.n1)};
    mc.complete = both.e0 <= both.e1 && both.n0 <= both.n1 ? std::optional<MapRect>(both) : std::nullopt;
  }
}

// The items shown, moved and scaled into the view.
void move_items(Drawing& d) {
  if (d.t == d.items.shown) return;
  transform_items(d.ui, d.c, shown_items(d.items), d.items.shown, d.t);
  d.items.shown = d.t;
}

// The parked groups of which an outline may meet the make area, shown again: moved and scaled from
// where they were parked into the view, and back among the outlines shown (which recolour them).
void unpark(Drawing& d) {
  MapItems& mc = d.items;
  std::erase_if(mc.parked, [&](Parked& g) {
    if (g.clear.holds(d.make)) return false;
    transform_items(d.ui, d.c, g.tag, g.shown, d.t);
    d.ui.call({d.c, "dtag", g.tag, kParkedTag});
    mc.spare_tags.push_back(std::move(g.tag));
    mc.live_parcels.insert(mc.live_parcels.end(), g.parcels.begin(), g.parcels.end());
    mc.live_buildings.insert(mc.live_buildings.end(), g.buildings.begin(), g.buildings.end());
    return true;
  });
}

// Makes the items of the outlines of `index` that meet the make area and are not on the canvas, in list
// order, on top; `words_of` adds each one's options. False when none came.
template <class WordsOf>
bool make_items(Drawing& d, const MapIndex& index, const std::vector<MapShapes::Shape>& all, std::vector<Item>& items,
                std::vector<std::uint32_t>& live, WordsOf&& words_of) {
  std::vector<std::uint32_t> found;
  index.query(d.make, [&](std::uint32_t k) {
    if (!items[k].id) found.push_back(k);
  });
  if (found.empty()) return false;
  std::sort(found.begin(), found.end());
  std::vector<Obj> words{d.c, "create", "polygon"};
  std::vector<Obj> coords{d.c, "coords", Obj(), Obj()};
  for (const std::uint32_t k : found) {
    const MapShapes::Shape& s = all[k];
    words.resize(3);
    words_of(k, items[k], words);
    items[k].id = d.ui.call(words);
    coords[2] = items[k].id;
    coords[3] = coords_of(*s.points, d.shapes.weights_of(s), d.least, d.t, d.numbers);
    d.ui.call(coords);
    items[k].level = static_cast<std::int8_t>(d.level);
    live.push_back(k);
  }
  return true;
}

// Puts the items just made (tagged `kNewTag`) below `top`, the hidden item that ends their layer, or, on
// a canvas that has no such item yet (where they are the layer's first and lie on top), makes it above
// them.
void end_layer(Drawing& d, bool made, Obj& top) {
  if (!top) {
    top = d.ui.call({d.c, "create", "rectangle", 0, 0, 0, 0, "-state", "hidden", "-outline", ""});
  } else if (made) {
    d.ui.call({d.c, "lower", kNewTag, top});
  }
  if (made) d.ui.call({d.c, "dtag", kNewTag});
}

// The outlines that come into the view and its margin, each in its layer.
void make_outlines(Drawing& d) {
  MapItems& mc = d.items;
  if (mc.complete && mc.complete->holds(d.make)) return;
  const LookWords& looks = look_words();
  // A canvas without layers yet holds no item: what comes now lies in its layers as it is made.
  const bool fresh = !mc.parcels_top;
  const bool new_parcels =
      make_items(d, d.shapes.parcel_index, d.shapes.parcels, mc.parcels, mc.live_parcels,
                 [&](std::uint32_t k, Item& item, std::vector<Obj>& words) {
                   const std::uint32_t index = d.shapes.parcels[k].index;
                   item.look = map_look(d.ticked[index], d.work.flagged[k]);
                   words.insert(words.end(), looks[item.look].begin(), looks[item.look].end());
                   words.emplace_back("-tags");
                   words.push_back(fresh ? Obj(map_tag(index)) : Obj::list({map_tag(index), kNewTag}));
                 });
  end_layer(d, new_parcels && !fresh, mc.parcels_top);
  const MapColours b = MAP_BUILDING;
  const std::vector<Obj> building_words{
      "-fill",  Obj(b.fill), "-outline", Obj(b.outline),
      "-width", b.width,     "-tags",    fresh ? Obj("bud") : Obj::list({"bud", kNewTag})};
  const bool new_buildings = make_items(d, d.shapes.building_index, d.shapes.buildings, mc.buildings, mc.live_buildings,
                                        [&](std::uint32_t, Item&, std::vector<Obj>& words) {
                                          words.insert(words.end(), building_words.begin(), building_words.end());
                                        });
  end_layer(d, new_buildings && !fresh, mc.buildings_top);
  mc.complete = d.make;
}

// The labels that come, above everything, centred on their label points, with their parcel's tag.
void make_labels(Drawing& d, const std::vector<std::uint32_t>& coming) {
  static const Obj fill(MAP_LABEL_FILL);
  const Obj font = label_font();
  const std::vector<Parcel>& dzialki = *d.shapes.dzialki;
  for (const std::uint32_t k : coming) {
    const MapShapes::Shape& p = d.shapes.parcels[k];
    const Point& at = d.labels->at(k);
    d.items.labels[k] = d.ui.call({d.c, "create", "text", number_obj(map_canvas_coord(d.t.x(at.second))),
                                   number_obj(map_canvas_coord(d.t.y(at.first))), "-text", Obj(*dzialki[p.index].nr),
                                   "-fill", fill, "-font", font, "-tags", map_tag(p.index)});
    d.items.live_labels.push_back(k);
  }
}

// Outlines in view drawn at another detail get the points that matter at this one, where that changes
// what is drawn.
void refine(Drawing& d, const MapIndex& index, const std::vector<MapShapes::Shape>& all, std::vector<Item>& items) {
  std::vector<Obj> words{d.c, "coords", Obj(), Obj()};
  index.query(d.view, [&](std::uint32_t k) {
    Item& item = items[k];
    if (!item.id || item.level == d.level) return;
    const MapShapes::Shape& s = all[k];
    const std::span<const float> weights = d.shapes.weights_of(s);
    if (drawn_points(weights, d.least) != drawn_points(weights, detail_weight(item.level, d.work.detail_ref))) {
      words[2] = item.id;
      words[3] = coords_of(*s.points, weights, d.least, d.t, d.numbers);
      d.ui.call(words);
    }
    item.level = static_cast<std::int8_t>(d.level);
  });
}

void refine_outlines(Drawing& d) {
  refine(d, d.shapes.parcel_index, d.shapes.parcels, d.items.parcels);
  refine(d, d.shapes.building_index, d.shapes.buildings, d.items.buildings);
}

// Ticks: the polygons whose look changed.
void recolour(Drawing& d) {
  const LookWords& looks = look_words();
  std::vector<Obj> words{d.c, "itemconfigure", Obj()};
  for (const std::uint32_t k : d.items.live_parcels) {
    Item& item = d.items.parcels[k];
    const MapLook look = map_look(d.ticked[d.shapes.parcels[k].index], d.work.flagged[k]);
    if (look == item.look) continue;
    words.resize(3);
    words[2] = item.id;
    words.insert(words.end(), looks[look].begin(), looks[look].end());
    d.ui.call(words);
    item.look = look;
  }
}

}  // namespace

ParcelMap::ParcelMap(const tk::Interp& ui, Session& session, Callbacks callbacks)
    : ui(ui), session(session), callbacks(std::move(callbacks)) {}

ParcelMap::~ParcelMap() {
  if (!map_state) return;
  if (map_state->launch_timer != 0) tk::cancel(map_state->launch_timer);
  if (map_state->cores_held) {
    tk::cancel_idle(&ParcelMap::_release_core, this);
    map_state->cores->release();
  }
  for (auto& [path, mc] : map_state->canvases) {
    if (mc.pending) tk::cancel_idle(&ParcelMap::_idle_drawing, &mc);
  }
}

void ParcelMap::build_tab(const std::string& notebook) {
  const std::string tab_map = notebook + ".map";
  const std::string map_bar = tab_map + ".bar";
  const std::string b_mapwin = map_bar + ".window";
  const std::string lbl_map = map_bar + ".label";
  map_canvas = tab_map + ".canvas";
  ui.call({"ttk::frame", tab_map});
  ui.call({"ttk::frame", map_bar});
  ui.call({"pack", map_bar, "-side", "top", "-fill", "x"});
  ui.call({"canvas", map_canvas, "-background", "#FFFFFF", "-highlightthickness", 0});
  _add_map_controls(map_bar, map_canvas);
  button(ui, b_mapwin, "⧉ Osobne okno", [this] { open_map_window(); });
  ui.call({"pack", b_mapwin, "-side", "right", "-padx", 4, "-pady", 2});
  ui.call({"ttk::label", lbl_map, "-text", "podgląd orientacyjny", "-foreground", "#666", "-font", font("Segoe UI", 8),
           "-anchor", "w"});
  ui.call({"pack", lbl_map, "-side", "left", "-fill", "x", "-expand", 1, "-padx", 6});
  ui.call({"pack", map_canvas, "-fill", "both", "-expand", 1});
  _add_canvas("", map_canvas);
  ui.call({notebook, "add", tab_map, "-text", "Mapa"});

  Tooltip::attach(ui, b_mapwin, "Otwiera mapę w osobnym, skalowalnym oknie — lista i mapa widoczne naraz.");
  Tooltip::attach(ui, lbl_map,
                  "Mapa rysowana z geometrii zapisanej w pliku GML. Służy do orientacji w położeniu działek — "
                  "NIE jest materiałem kartograficznym i nie nadaje się do pomiarów. Rozbicie użytków bierzemy "
                  "z danych, nie z geometrii.");
  Tooltip::attach(ui, map_canvas,
                  "Kółko myszy = powiększanie, przeciąganie = przesuwanie, dwuklik = dopasuj widok. Klik na "
                  "działce zaznacza ją na liście.");
}

MapCanvas& ParcelMap::_add_canvas(const std::string& window, const std::string& canvas) {
  MapState& st = state_of(map_state);
  _bind_map_nav();
  std::vector<Obj> tags = ui.call({"bindtags", canvas}).elements();
  tags.insert(tags.begin() + 1, Obj(kNavTag));
  ui.call({"bindtags", canvas, Obj::list(tags)});
  MapCanvas& mc = st.canvases[canvas];
  mc.owner = this;
  mc.window = window;
  mc.path = canvas;
  return mc;
}

MapCanvas* ParcelMap::_canvas(const std::string& canvas) {
  if (!map_state) return nullptr;
  auto it = map_state->canvases.find(canvas);
  return it == map_state->canvases.end() ? nullptr : &it->second;
}

void ParcelMap::_forget_canvas(const std::string& canvas) {
  MapCanvas* mc = _canvas(canvas);
  if (mc == nullptr) return;
  if (mc->pending) tk::cancel_idle(&ParcelMap::_idle_drawing, mc);
  map_state->canvases.erase(canvas);
}

void ParcelMap::_ask_drawing(MapCanvas& mc) {
  if (mc.pending) return;
  mc.pending = true;
  tk::when_idle(&ParcelMap::_idle_drawing, &mc);
}

void ParcelMap::_idle_drawing(void* data) {
  auto* mc = static_cast<MapCanvas*>(data);
  mc->pending = false;
  // Nothing may leave an idle call into Tcl's C frames.
  try {
    mc->owner->_draw_map(*mc);
  } catch (...) {
    tk::report_background_error(failure_message(std::current_exception()));
  }
}

void ParcelMap::_redraw_maps() {
  _start_work();
  if (!map_state) return;
  for (auto& [path, mc] : map_state->canvases) _ask_drawing(mc);
}

void ParcelMap::_start_work() {
  MapState& st = state_of(map_state);
  const std::shared_ptr<const std::vector<Parcel>>& dzialki = session.dzialki();
  const std::shared_ptr<const RegisterMeta>& meta = session.meta();
  const std::shared_ptr<const ProblemSet>& problem = session.problem();
  if (st.started != 0 && st.for_dzialki == dzialki && st.for_meta == meta && st.for_problem == problem) return;
  st.for_dzialki = dzialki;
  st.for_meta = meta;
  st.for_problem = problem;
  ++st.started;
  if (st.busy.name().empty()) {
    st.busy = tk::Var(ui, "::tv::map_busy");
    if (holds_labels()) {
      st.hold = std::make_shared<LabelHold>();
      ui.command("::tv::map_release_labels", [hold = st.hold](const tk::Args&) {
        hold->release();
        return Obj();
      });
    }
  }
  st.busy.set_bool(true);
  // A model with nothing to draw needs no worker. Else the worker starts a moment after the load, once
  // the window has drawn what the load changed (the list), so that the two do not share the cores.
  if (dzialki->empty() && meta->budynki.empty()) {
    _launch_work(false);
  } else if (st.launch_timer == 0) {
    st.launch_timer = tk::after(kLaunchDelayMs, [this] {
      map_state->launch_timer = 0;
      _launch_work(true);
    });
  }
}

void ParcelMap::_launch_work(bool on_worker) {
  MapState& st = *map_state;
  const std::uint64_t id = st.started;
  std::shared_ptr<const std::vector<Parcel>> dzialki = st.for_dzialki;
  std::shared_ptr<const RegisterMeta> meta = st.for_meta;
  std::shared_ptr<const ProblemSet> problem = st.for_problem;
  double line = 0.0;
  std::vector<double> widths = label_widths(ui, *dzialki, line);
  if (!st.cores) st.cores = std::make_shared<MapCoreShare>(map_workers(MAP_LABEL_THREADS));
  auto work = [this, id, dzialki, meta, problem, widths = std::move(widths), line, hold = st.hold,
               cores = st.cores](bool posted) {
    // The user's requests come first: the map's workers give them their threads when they lack room.
    const BackgroundWork background;
    std::shared_ptr<const MapWork> made;
    std::shared_ptr<const MapLabelIndex> labels;
    try {
      made = make_work(dzialki, meta, problem);
      if (posted) tk::post([this, id, made] { _shapes_arrived(id, made); });
      // Only a worker waits: the event loop that would release it is this thread otherwise.
      if (posted && hold) hold->wait();
      labels = made->shapes->empty() ? std::make_shared<const MapLabelIndex>()
                                     : make_labels(*made->shapes, widths, line, *cores);
    } catch (...) {
      const std::string message = failure_message(std::current_exception());
      if (posted) tk::post([this, id, message] { _work_failed(id, message); });
      if (!posted) _work_failed(id, message);
      return;
    }
    if (posted) {
      tk::post([this, id, labels] { _labels_arrived(id, labels); });
    } else {
      _shapes_arrived(id, made);
      _labels_arrived(id, labels);
    }
  };
  if (!on_worker) {
    work(false);
    return;
  }
  // Without a thread the work is done here.
  try {
    tk::start_worker([work] { work(true); });
  } catch (const std::system_error&) {
    work(false);
  }
}

void ParcelMap::_shapes_arrived(std::uint64_t id, std::shared_ptr<const MapWork> work) {
  MapState& st = *map_state;
  if (id != st.started) return;
  st.work = std::move(work);
  st.generation = id;
  st.labels.reset();
  for (auto& [path, mc] : st.canvases) _ask_drawing(mc);
}

void ParcelMap::_labels_arrived(std::uint64_t id, std::shared_ptr<const MapLabelIndex> labels) {
  MapState& st = *map_state;
  if (id != st.started) return;
  st.labels = std::move(labels);
  st.busy.set_bool(false);
  for (auto& [path, mc] : st.canvases) _ask_drawing(mc);
}

void ParcelMap::_work_failed(std::uint64_t id, const std::string& message) {
  MapState& st = *map_state;
  if (id != st.started) return;
  st.busy.set_bool(false);
  tk::report_background_error(message);
}

void ParcelMap::_draw_map(MapCanvas& mc) {
  MapState& st = state_of(map_state);
  _start_work();
  const std::string& c = mc.path;
  const bool current = st.work && st.generation == st.started;
  const bool viewable = ui.call({"winfo", "viewable", c}).to_bool();
  if (!viewable || !current) {
    // A canvas that cannot be seen (another tab shown, a withdrawn window) is drawn when it is mapped
    // again, and one whose model's shapes are still being made when they come; the items of an earlier
    // model go.
    if ((mc.items.made_for != 0 || mc.items.hint) && mc.items.made_for != st.started) {
      ui.call({c, "delete", "all"});
      mc.items = MapItems();
    }
    // A map in view waits for no pause after the load: what the load changed is drawn by now.
    if (viewable && st.launch_timer != 0) {
      tk::cancel(st.launch_timer);
      st.launch_timer = 0;
      _launch_work(true);
    }
    return;
  }
  _hold_core();
  ++mc.drawings;
  ui.set_var("::tv::map_drawings(" + c + ")", Obj::wide(static_cast<long long>(mc.drawings)));
  const MapWork& work = *st.work;
  if (work.shapes->empty()) {
    show_hint(ui, c, mc, st.generation);
    return;
  }
  Drawing d = begin_drawing(ui, mc, work, st.generation, st.labels.get(), session);
  std::vector<char> wanted;
  const std::vector<std::uint32_t> coming = wanted_labels(d, wanted);
  drop_unwanted(d, wanted);
  move_items(d);
  unpark(d);
  make_outlines(d);
  make_labels(d, coming);
  refine_outlines(d);
  recolour(d);
}

void ParcelMap::_hold_core() {
  MapState& st = *map_state;
  if (!st.cores || st.cores_held) return;
  st.cores->hold();
  st.cores_held = true;
  // Queued after the canvas's own display, which this drawing asks for.
  tk::when_idle(&ParcelMap::_release_core, this);
}

void ParcelMap::_release_core(void* data) {
  MapState& st = *static_cast<ParcelMap*>(data)->map_state;
  st.cores->release();
  st.cores_held = false;
}

void ParcelMap::_map_fit(const std::string& c) {
  MapCanvas* mc = _canvas(c);
  if (mc == nullptr) return;
  map_reset_view(mc->view);
  _ask_drawing(*mc);
}

void ParcelMap::_add_map_controls(const std::string& bar, const std::string& canvas) {
  MapState& st = state_of(map_state);
  if (!st.zoom_cmd) {
    st.zoom_cmd = ui.callback([this](const tk::Args& a) { _map_zoom_step(a.str(0), a.number(1)); });
    st.fit_cmd = ui.callback([this](const tk::Args& a) { _map_fit(a.str(0)); });
  }
  const std::string zoom_in = bar + ".zoom_in";
  const std::string zoom_out = bar + ".zoom_out";
  const std::string fit = bar + ".fit";
  ui.call(
      {"ttk::button", zoom_in, "-text", "＋", "-width", 3, "-command", Obj::list({st.zoom_cmd, canvas, MAP_ZOOM_IN})});
  ui.call({"pack", zoom_in, "-side", "left", "-padx", Obj::list({4, 0}), "-pady", 2});
  ui.call({"ttk::button", zoom_out, "-text", "－", "-width", 3, "-command",
           Obj::list({st.zoom_cmd, canvas, MAP_ZOOM_OUT})});
  ui.call({"pack", zoom_out, "-side", "left", "-padx", 2, "-pady", 2});
  ui.call({"ttk::button", fit, "-text", "Dopasuj", "-command", Obj::list({st.fit_cmd, canvas})});
  ui.call({"pack", fit, "-side", "left", "-padx", 4, "-pady", 2});
  Tooltip::attach(ui, fit, "Wraca do widoku całości (wszystkie działki w oknie). To samo robi dwuklik na mapie.");
}

void ParcelMap::_bind_map_nav() {
  MapState& st = state_of(map_state);
  if (st.bound) return;
  // One set of handlers for every map canvas; %W names the canvas.
  st.bound = true;
  auto ask = [this](const tk::Args& a) {
    if (MapCanvas* mc = _canvas(a.str(0))) _ask_drawing(*mc);
  };
  ui.bind_add(kNavTag, "<Configure>", {"%W"}, ask);
  ui.bind_add(kNavTag, "<Map>", {"%W"}, ask);
  ui.bind_add(kNavTag, "<Destroy>", {"%W"}, [this](const tk::Args& a) { _forget_canvas(a.str(0)); });
  ui.bind_add(kNavTag, "<MouseWheel>", {"%W", "%D", "%x", "%y"},
              [this](const tk::Args& a) { _map_wheel(a.str(0), a.number(1), a.integer(2), a.integer(3)); });
  ui.bind_add(kNavTag, "<Button-4>", {"%W", "%x", "%y"},
              [this](const tk::Args& a) { _map_wheel(a.str(0), 120, a.integer(1), a.integer(2)); });
  ui.bind_add(kNavTag, "<Button-5>", {"%W", "%x", "%y"},
              [this](const tk::Args& a) { _map_wheel(a.str(0), -120, a.integer(1), a.integer(2)); });
  for (int b = 1; b <= 3; ++b) {
    ui.bind_add(kNavTag, "<ButtonPress-" + std::to_string(b) + ">", {"%W", "%x", "%y"},
                [this](const tk::Args& a) { _map_pan_start(a.str(0), a.integer(1), a.integer(2)); });
    ui.bind_add(kNavTag, "<B" + std::to_string(b) + "-Motion>", {"%W", "%x", "%y"},
                [this](const tk::Args& a) { _map_pan_move(a.str(0), a.integer(1), a.integer(2)); });
  }
  ui.bind_add(kNavTag, "<ButtonRelease-1>", {"%W", "%x", "%y"},
              [this](const tk::Args& a) { _map_click_release(a.str(0), a.integer(1), a.integer(2)); });
  ui.bind_add(kNavTag, "<Double-Button-1>", {"%W"}, [this](const tk::Args& a) { on_map_double_click(a.str(0)); });
}

void ParcelMap::_map_zoom_at(const std::string& c, double factor, double mx, double my) {
  MapCanvas* mc = _canvas(c);
  if (mc != nullptr && map_zoom_at(mc->view, factor, mx, my)) _ask_drawing(*mc);
}

void ParcelMap::_map_zoom_step(const std::string& c, double factor) {
  const int width = ui.call({"winfo", "width", c}).to_int();
  const int height = ui.call({"winfo", "height", c}).to_int();
  _map_zoom_at(c, factor, width / 2.0, height / 2.0);
}

void ParcelMap::_map_wheel(const std::string& c, double delta, int x, int y) {
  _map_zoom_at(c, map_wheel_factor(delta), x, y);
}

void ParcelMap::_map_pan_start(const std::string& c, int x, int y) {
  if (MapCanvas* mc = _canvas(c)) map_pan_start(mc->view, x, y);
}

void ParcelMap::_map_pan_move(const std::string& c, int x, int y) {
  MapCanvas* mc = _canvas(c);
  if (mc != nullptr && map_pan_move(mc->view, x, y)) _ask_drawing(*mc);
}

void ParcelMap::_map_click_release(const std::string& c, int x, int y) {
  MapCanvas* mc = _canvas(c);
  if (mc == nullptr || map_release(mc->view) != MapRelease::click) return;
  const std::optional<std::size_t> idx = _map_hit(c, x, y);
  if (!idx) {
    map_note_click(mc->view, std::nullopt);
    return;
  }
  _map_toggle(*idx);
  const bool ticked = session.is_ticked(std::to_string(*idx));
  map_note_click(mc->view, MapToggle{static_cast<std::uint32_t>(*idx), ticked, session.map_stamp()});
}

void ParcelMap::on_map_double_click(const std::string& c) {
  MapCanvas* mc = _canvas(c);
  if (mc == nullptr) return;
  const std::optional<std::uint32_t> undo = map_double_click(
      mc->view, session.map_stamp(), [this](std::uint32_t i) { return session.is_ticked(std::to_string(i)); });
  // The rebuild after the toggle asks every map for a drawing, this one fitted.
  if (undo) {
    _map_toggle(*undo);
  } else {
    _ask_drawing(*mc);
  }
}

std::optional<std::size_t> ParcelMap::_map_hit(const std::string& c, int x, int y) {
  const std::vector<Obj> items = ui.call({c, "find", "overlapping", x - 1, y - 1, x + 1, y + 1}).elements();
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    std::vector<std::string> tags;
    for (const Obj& t : ui.call({c, "gettags", *it}).elements()) tags.push_back(t.str());
    if (auto idx = map_item_index(tags)) return *idx;
  }
  return std::nullopt;
}

void ParcelMap::_map_toggle(std::size_t idx) {
  const std::string iid = std::to_string(idx);
  session.toggle(iid);
  callbacks.toggled(iid);
}

void ParcelMap::open_map_window() {
  const std::string window = ".map" + std::to_string(++map_windows_opened);
  const std::string bar = window + ".bar";
  const std::string canvas = window + ".canvas";
  ui.call({"toplevel", window});
  ui.call({"wm", "title", window, "Mapa działek i budynków — podgląd orientacyjny"});
  ui.call({"wm", "geometry", window, "820x640"});
  ui.call({"ttk::frame", bar});
  ui.call({"pack", bar, "-side", "top", "-fill", "x"});
  ui.call({"canvas", canvas, "-background", "#FFFFFF", "-highlightthickness", 0});
  _add_map_controls(bar, canvas);
  ui.call({"pack", canvas, "-fill", "both", "-expand", 1});
  _add_canvas(window, canvas);
}

}  // namespace terravid::app
