// The parcel maps: the tab's canvas and the separate map windows, their drawing, navigation and click
// selection.
//
// A canvas holds items only for what its view can see: the outlines whose boxes meet the view widened by
// a margin, found through the loaded file's spatial index, and the labels whose points lie in the view
// and a margin and that can be read at its scale. A view change deletes the items that fall out of a
// wider margin, moves and scales the others ("scale" and "move" are exactly the zoom about a point and
// the pan of the transform), and makes those that come in. Outlines are drawn with the points that
// matter at the view's scale: within a pixel of the stored shape, refined in steps of four in scale for
// the items in view. A tick change reconfigures only the polygons whose look changed, by item id.
#include "app/window/map.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/logic/map_labels.hpp"
#include "app/tk/font.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// An outline's item on one canvas.
struct Item {
  Obj id;                  // none: not on the canvas
  std::int8_t level = -1;  // the detail its coordinates were made at
  MapLook look = MapLook::plain;
};

// What one canvas shows.
struct MapCanvas {
  std::uint64_t made_for = 0;  // generation of the shapes its items show; 0: none
  bool hint = false;           // the hint text is its one item
  std::vector<Item> parcels;   // by position in MapShapes::parcels
  std::vector<Item> buildings;
  std::vector<std::uint32_t> live_parcels;  // the positions of those on the canvas
  std::vector<std::uint32_t> live_buildings;
  std::vector<Obj> labels;  // by position in MapShapes::parcels; none where no label is on the canvas
  std::vector<std::uint32_t> live_labels;
  std::optional<MapRect> complete;  // every outline that meets this rectangle is on the canvas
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

// Shares of the view's width and height on each side: outlines are made for the view and the first
// margin and, once a canvas holds more than kKeptItems of them, deleted beyond the second, so that a pan
// or a zoom step back makes few; labels are made for the view and the third. Making an item costs Tk
// about ten times what scaling it does, so a map of a town keeps every outline it has made.
constexpr double kMakeMargin = 0.1;
constexpr double kKeepMargin = 0.5;
constexpr double kLabelMargin = 0.25;
constexpr std::size_t kKeptItems = 20000;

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

struct MapState {
  std::shared_ptr<const MapShapes> shapes;  // of the loaded model
  std::uint64_t generation = 0;             // raised with every new `shapes`
  double detail_ref = 1.0;                  // see detail_level
  MapLabelIndex labels;                     // the scales at which each drawn parcel's label shows
  std::vector<Obj> label_texts;             // the text of each drawn parcel's label
  const ProblemSet* flagged_for = nullptr;
  std::vector<bool> flagged;  // each drawn parcel is in the problem set
  std::map<std::string, MapCanvas> canvases;
  Obj zoom_cmd;  // {zoom_cmd canvas factor}
  Obj fit_cmd;   // {fit_cmd canvas}
  bool bound = false;
};

namespace {

MapState& state_of(std::unique_ptr<MapState>& map) {
  if (!map) map = std::make_unique<MapState>();
  return *map;
}

// Tk looks at the text of each coordinate argument (to tell it from an option) before it takes the
// numbers. A bare double object would be printed for that by Tcl's slow shortest-digits conversion, and
// a bare text read back digit by digit; the objects made here carry both forms: the double values and
// their shortest texts, which read back to the same doubles.
void put_number(std::string& out, double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

Obj number_obj(double v) {
  std::string s;
  put_number(s, v);
  Tcl_Obj* obj = Tcl_NewDoubleObj(v);
  tk::TclBytes(s).give_to(obj);
  return Obj(obj);
}

// The coordinates under `t` (x1 y1 x2 y2 …) of the points of `points` whose weight is at least `least`,
// as one list of double objects with its text.
Obj coords_of(const Outline& points, std::span<const float> weights, float least, const MapTransform& t,
              std::string& text, std::vector<Tcl_Obj*>& numbers) {
  text.clear();
  numbers.clear();
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (weights[i] < least) continue;
    const Point& p = points[i];
    for (const double v : {map_canvas_coord(t.x(p.second)), map_canvas_coord(t.y(p.first))}) {
      if (!text.empty()) text += ' ';
      put_number(text, v);
      numbers.push_back(Tcl_NewDoubleObj(v));
    }
  }
  Tcl_Obj* list = Tcl_NewListObj(static_cast<int>(numbers.size()), numbers.data());
  tk::TclBytes(text).give_to(list);
  return Obj(list);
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

// The label texts of `shapes` and the scales at which they can be read in the labels' font.
void index_labels(const tk::Interp& ui, const std::vector<Parcel>& dzialki, MapState& st) {
  const Obj font = label_font();
  const tk::FontMeasure measure(ui, font.str());
  const double line = ui.call({"font", "metrics", font, "-linespace"}).to_double();
  const std::vector<MapShapes::Shape>& parcels = st.shapes->parcels;
  std::vector<double> widths(parcels.size(), 0.0);
  st.label_texts.assign(parcels.size(), Obj());
  for (std::size_t k = 0; k < parcels.size(); ++k) {
    const Text& nr = dzialki[parcels[k].index].nr;
    if (!nr || nr->empty()) continue;
    widths[k] = measure.width(*nr);
    st.label_texts[k] = Obj(*nr);
  }
  st.labels = map_place_labels(*st.shapes, widths, line, MAP_LABEL_MARGIN);
}

// Makes the label of drawn parcel k under `t`, centred on its label point, with its parcel's tag.
Obj make_label(const tk::Interp& ui, const std::string& c, const MapState& st, std::size_t k, const MapTransform& t) {
  static const Obj fill(MAP_LABEL_FILL);
  const MapShapes::Shape& p = st.shapes->parcels[k];
  return ui.call({c, "create", "text", number_obj(map_canvas_coord(t.x(p.label.second))),
                  number_obj(map_canvas_coord(t.y(p.label.first))), "-text", st.label_texts[k], "-fill", fill, "-font",
                  label_font(), "-tags", map_tag(p.index)});
}

// Moves the items of `c` from the transform they stand in to `t`.
void transform_items(const tk::Interp& ui, const std::string& c, const MapTransform& from, const MapTransform& t) {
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
    ui.call({c, "scale", "all", number_obj(x0), number_obj(y0), number_obj(k), number_obj(k)});
    dx = dy = 0.0;
  } else if (k != 1.0) {
    ui.call({c, "scale", "all", 0, 0, number_obj(k), number_obj(k)});
    dx = t.ox - k * from.ox;
    dy = t.oy - k * from.oy;
  }
  if (dx != 0.0 || dy != 0.0) ui.call({c, "move", "all", number_obj(dx), number_obj(dy)});
}

// Takes off the canvas (into `gone`, the words of one delete) the outlines of `live` whose boxes miss
// `keep`.
void drop_outside(std::vector<std::uint32_t>& live, std::vector<Item>& items,
                  const std::vector<MapShapes::Shape>& shapes, const MapRect& keep, std::vector<Obj>& gone) {
  std::erase_if(live, [&](std::uint32_t k) {
    if (shapes[k].box.meets(keep)) return false;
    gone.push_back(std::move(items[k].id));
    items[k] = Item();
    return true;
  });
}

}  // namespace

ParcelMap::ParcelMap(const tk::Interp& ui, Session& session, Callbacks callbacks)
    : ui(ui), session(session), callbacks(std::move(callbacks)) {}

ParcelMap::~ParcelMap() = default;

void ParcelMap::build_tab(const std::string& notebook) {
  const std::string tab_map = notebook + ".map";
  const std::string map_bar = tab_map + ".bar";
  const std::string b_mapwin = map_bar + ".window";
  const std::string lbl_map = map_bar + ".label";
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
  _bind_map_nav(map_canvas);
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

MapViewState& ParcelMap::_map_view(const std::string& canvas) { return _map_v[canvas]; }

void ParcelMap::_draw_map(const std::string& c) {
  const std::shared_ptr<const std::vector<Parcel>>& dzialki = session.dzialki();
  const std::shared_ptr<const RegisterMeta>& meta = session.meta();
  const std::shared_ptr<const ProblemSet>& problem = session.problem();
  MapState& st = state_of(map_state);
  const bool stale = !st.shapes || st.shapes->dzialki != dzialki || st.shapes->meta != meta;
  // A canvas that cannot be seen (another tab shown, a withdrawn window) is drawn when it is mapped
  // again, so that a load makes neither the shapes nor items for a map nobody looks at; the items of an
  // earlier file go.
  if (!ui.call({"winfo", "viewable", c}).to_bool()) {
    auto old = st.canvases.find(c);
    if (old != st.canvases.end() && old->second.made_for != 0 && (stale || old->second.made_for != st.generation)) {
      ui.call({c, "delete", "all"});
      old->second = MapCanvas();
    }
    return;
  }
  if (stale) {
    st.shapes = map_shapes(dzialki, meta);
    ++st.generation;
    st.flagged_for = nullptr;
    if (!st.shapes->empty()) st.detail_ref = map_fit_scale(*st.shapes->extent, 1024, 1024);
    index_labels(ui, *dzialki, st);
  }
  const std::shared_ptr<const MapShapes> shapes = st.shapes;
  if (st.flagged_for != problem.get()) {
    st.flagged.assign(shapes->parcels.size(), false);
    for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
      st.flagged[k] = problem->contains((*dzialki)[shapes->parcels[k].index]);
    }
    st.flagged_for = problem.get();
  }
  MapCanvas& mc = st.canvases[c];
  MapViewState& v = _map_view(c);

  if (shapes->empty()) {
    if (!mc.hint) {
      ui.call({c, "delete", "all"});
      ui.call({c, "create", "text", 12, 12, "-text", MAP_HINT, "-anchor", "nw", "-fill", MAP_HINT_FILL});
      mc = MapCanvas();
      mc.hint = true;
    }
    map_clear_view(v);
    return;
  }

  const int width = ui.call({"winfo", "width", c}).to_int();
  const int height = ui.call({"winfo", "height", c}).to_int();
  const MapTransform t = map_prepare_view(v, *shapes->extent, session.map_stamp(), width, height);

  if (mc.made_for != st.generation) {
    ui.call({c, "delete", "all"});
    mc = MapCanvas();
    mc.made_for = st.generation;
    mc.shown = t;
    mc.parcels.resize(shapes->parcels.size());
    mc.buildings.resize(shapes->buildings.size());
    mc.labels.resize(shapes->parcels.size());
    for (Obj* marker : {&mc.parcels_top, &mc.buildings_top}) {
      *marker = ui.call({c, "create", "rectangle", 0, 0, 0, 0, "-state", "hidden", "-outline", ""});
    }
  }

  const int cw = std::max(width, 1);
  const int ch = std::max(height, 1);
  const MapRect view = map_view_area(t, cw, ch, 0.0);
  const MapRect keep = map_view_area(t, cw, ch, kKeepMargin);
  const MapRect make = map_view_area(t, cw, ch, kMakeMargin);

  // The labels the view shows: their points in the view and its margin, readable at its scale.
  std::vector<char> wanted(shapes->parcels.size(), 0);
  std::vector<std::uint32_t> coming;
  for (const std::uint32_t k : map_labels_in(*shapes, st.labels, map_view_area(t, cw, ch, kLabelMargin), t.s)) {
    wanted[k] = 1;
    if (!mc.labels[k]) coming.push_back(k);
  }

  // Off the canvas first, so that what goes is neither moved nor scaled: labels no longer wanted and,
  // from a crowded canvas, outlines beyond the wider margin.
  std::vector<Obj> gone{c, "delete"};
  std::erase_if(mc.live_labels, [&](std::uint32_t k) {
    if (wanted[k]) return false;
    gone.push_back(std::move(mc.labels[k]));
    mc.labels[k] = Obj();
    return true;
  });
  const bool crowded = mc.live_parcels.size() + mc.live_buildings.size() > kKeptItems;
  if (crowded) {
    drop_outside(mc.live_parcels, mc.parcels, shapes->parcels, keep, gone);
    drop_outside(mc.live_buildings, mc.buildings, shapes->buildings, keep, gone);
  }
  if (gone.size() > 2) ui.call(gone);
  if (crowded && mc.complete) {
    const MapRect& k = *mc.complete;
    const MapRect both{std::max(k.e0, keep.e0), std::max(k.n0, keep.n0), std::min(k.e1, keep.e1),
                       std::min(k.n1, keep.n1)};
    mc.complete = both.e0 <= both.e1 && both.n0 <= both.n1 ? std::optional<MapRect>(both) : std::nullopt;
  }

  if (t != mc.shown) {
    transform_items(ui, c, mc.shown, t);
    mc.shown = t;
  }

  const std::vector<bool> ticked = session.ticked_flags();
  const LookWords& looks = look_words();
  const int level = detail_level(t.s, st.detail_ref);
  const float least = detail_weight(level, st.detail_ref);
  std::string buffer;
  std::vector<Tcl_Obj*> numbers;

  // The outlines that come into the view and its margin, in list order within their layer.
  if (!mc.complete || !mc.complete->holds(make)) {
    std::vector<std::uint32_t> found;
    auto make_items = [&](const MapIndex& index, const std::vector<MapShapes::Shape>& all, std::vector<Item>& items,
                          std::vector<std::uint32_t>& live, auto&& words_of) {
      found.clear();
      index.query(make, [&](std::uint32_t k) {
        if (!items[k].id) found.push_back(k);
      });
      if (found.empty()) return false;
      std::sort(found.begin(), found.end());
      std::vector<Obj> words{c, "create", "polygon", Obj()};
      for (const std::uint32_t k : found) {
        const MapShapes::Shape& s = all[k];
        words.resize(4);
        words[3] = coords_of(*s.points, shapes->weights_of(s), least, t, buffer, numbers);
        words_of(k, items[k], words);
        items[k].id = ui.call(words);
        items[k].level = static_cast<std::int8_t>(level);
        live.push_back(k);
      }
      return true;
    };
    const bool new_parcels = make_items(shapes->parcel_index, shapes->parcels, mc.parcels, mc.live_parcels,
                                        [&](std::uint32_t k, Item& item, std::vector<Obj>& words) {
                                          item.look = map_look(ticked[shapes->parcels[k].index], st.flagged[k]);
                                          words.insert(words.end(), looks[item.look].begin(), looks[item.look].end());
                                          words.emplace_back("-tags");
                                          words.push_back(Obj::list({map_tag(shapes->parcels[k].index), kNewTag}));
                                        });
    if (new_parcels) {
      ui.call({c, "lower", kNewTag, mc.parcels_top});
      ui.call({c, "dtag", kNewTag});
    }
    const MapColours b = MAP_BUILDING;
    const std::vector<Obj> building_words{"-fill",  Obj(b.fill), "-outline", Obj(b.outline),
                                          "-width", b.width,     "-tags",    Obj::list({"bud", kNewTag})};
    const bool new_buildings = make_items(shapes->building_index, shapes->buildings, mc.buildings, mc.live_buildings,
                                          [&](std::uint32_t, Item&, std::vector<Obj>& words) {
                                            words.insert(words.end(), building_words.begin(), building_words.end());
                                          });
    if (new_buildings) {
      ui.call({c, "lower", kNewTag, mc.buildings_top});
      ui.call({c, "dtag", kNewTag});
    }
    mc.complete = make;
  }

  // Labels above everything.
  for (const std::uint32_t k : coming) {
    mc.labels[k] = make_label(ui, c, st, k, t);
    mc.live_labels.push_back(k);
  }

  // Outlines in view drawn at another detail get the points that matter at this one, where that
  // changes what is drawn.
  auto refine = [&](const MapIndex& index, const std::vector<MapShapes::Shape>& all, std::vector<Item>& items) {
    std::vector<Obj> words{c, "coords", Obj(), Obj()};
    index.query(view, [&](std::uint32_t k) {
      Item& item = items[k];
      if (!item.id || item.level == level) return;
      const MapShapes::Shape& s = all[k];
      const std::span<const float> weights = shapes->weights_of(s);
      if (drawn_points(weights, least) != drawn_points(weights, detail_weight(item.level, st.detail_ref))) {
        words[2] = item.id;
        words[3] = coords_of(*s.points, weights, least, t, buffer, numbers);
        ui.call(words);
      }
      item.level = static_cast<std::int8_t>(level);
    });
  };
  refine(shapes->parcel_index, shapes->parcels, mc.parcels);
  refine(shapes->building_index, shapes->buildings, mc.buildings);

  // Ticks: the polygons whose look changed.
  std::vector<Obj> words{c, "itemconfigure", Obj()};
  for (const std::uint32_t k : mc.live_parcels) {
    Item& item = mc.parcels[k];
    const MapLook look = map_look(ticked[shapes->parcels[k].index], st.flagged[k]);
    if (look == item.look) continue;
    words.resize(3);
    words[2] = item.id;
    words.insert(words.end(), looks[look].begin(), looks[look].end());
    ui.call(words);
    item.look = look;
  }
}

void ParcelMap::_map_fit(const std::string& c) {
  map_reset_view(_map_view(c));
  _draw_map(c);
}

void ParcelMap::_redraw_maps() {
  if (ui.call({"winfo", "exists", map_canvas}).to_bool()) _draw_map(map_canvas);
  std::vector<std::pair<std::string, std::string>> kept;
  for (const auto& [window, canvas] : _map_windows) {
    if (ui.call({"winfo", "exists", window}).to_bool()) {
      _draw_map(canvas);
      kept.emplace_back(window, canvas);
    } else {
      _map_v.erase(canvas);
      if (map_state) map_state->canvases.erase(canvas);
    }
  }
  _map_windows = std::move(kept);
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

void ParcelMap::_bind_map_nav(const std::string& canvas) {
  MapState& st = state_of(map_state);
  if (!st.bound) {
    // One set of handlers for every map canvas; %W names the canvas.
    st.bound = true;
    ui.bind_add(kNavTag, "<Configure>", {"%W"}, [this](const tk::Args& a) { _draw_map(a.str(0)); });
    ui.bind_add(kNavTag, "<Map>", {"%W"}, [this](const tk::Args& a) { _draw_map(a.str(0)); });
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
  std::vector<Obj> tags = ui.call({"bindtags", canvas}).elements();
  tags.insert(tags.begin() + 1, Obj(kNavTag));
  ui.call({"bindtags", canvas, Obj::list(tags)});
}

void ParcelMap::_map_zoom_at(const std::string& c, double factor, double mx, double my) {
  if (map_zoom_at(_map_view(c), factor, mx, my)) _draw_map(c);
}

void ParcelMap::_map_zoom_step(const std::string& c, double factor) {
  const int width = ui.call({"winfo", "width", c}).to_int();
  const int height = ui.call({"winfo", "height", c}).to_int();
  _map_zoom_at(c, factor, width / 2.0, height / 2.0);
}

void ParcelMap::_map_wheel(const std::string& c, double delta, int x, int y) {
  _map_zoom_at(c, map_wheel_factor(delta), x, y);
}

void ParcelMap::_map_pan_start(const std::string& c, int x, int y) { map_pan_start(_map_view(c), x, y); }

void ParcelMap::_map_pan_move(const std::string& c, int x, int y) {
  if (map_pan_move(_map_view(c), x, y)) _draw_map(c);
}

void ParcelMap::_map_click_release(const std::string& c, int x, int y) {
  if (map_release(_map_view(c)) != MapRelease::click) return;
  const std::optional<std::size_t> idx = _map_hit(c, x, y);
  if (!idx) {
    map_note_click(_map_view(c), std::nullopt);
    return;
  }
  _map_toggle(*idx);
  const bool ticked = session.is_ticked(std::to_string(*idx));
  map_note_click(_map_view(c), MapToggle{static_cast<std::uint32_t>(*idx), ticked, session.map_stamp()});
}

void ParcelMap::on_map_double_click(const std::string& c) {
  const std::optional<std::uint32_t> undo = map_double_click(
      _map_view(c), session.map_stamp(), [this](std::uint32_t i) { return session.is_ticked(std::to_string(i)); });
  // The rebuild after the toggle draws every map, this one fitted.
  if (undo) {
    _map_toggle(*undo);
  } else {
    _draw_map(c);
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
  _bind_map_nav(canvas);
  _map_windows.emplace_back(window, canvas);
}

}  // namespace terravid::app
