// The parcel maps: the tab's canvas and the separate map windows, their drawing, navigation and click
// selection.
//
// A canvas gets its polygons (parcels, buildings) once per loaded model. A later drawing changes them in
// place: a view change moves and scales every item ("scale" and "move" are exactly the zoom about a
// point and the pan of the transform), and a tick change reconfigures only the polygons whose look
// changed, by item id. A parcel's label exists only while it can be read: from the scale at which its
// number fits its parcel and stands clear of every other shown label, found once per loaded model, so
// that a zoom step makes the labels that appear and deletes those that go and touches no other.
#include "app/window/map.hpp"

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

#include "app/tk/font.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// What one canvas shows.
struct MapCanvas {
  std::uint64_t made_for = 0;  // generation of the shapes its items show; 0: none
  bool hint = false;           // the hint text is its one item
  std::vector<Obj> polygons;   // item id of each drawn parcel, in the order of the shapes
  std::vector<MapLook> look;   // the look each of those polygons has now
  std::vector<Obj> labels;     // item id of each shown label, none for the others
  MapTransform shown;          // the transform its items' coordinates stand in
};

// The canvas binding tag of every map: a tag of its own, so that the canvas's other handlers (the
// tooltip's press handler) still run beside the map's.
constexpr const char* kNavTag = "TerravidMap";

}  // namespace

struct MapState {
  std::shared_ptr<const MapShapes> shapes;  // of the loaded model
  std::uint64_t generation = 0;             // raised with every new `shapes`
  MapLabelIndex labels;                     // the scale from which each drawn parcel's label shows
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

// The coordinates of `points` under `t` (x1 y1 x2 y2 …) as one list of double objects, with its text.
Obj coords_of(const Outline& points, const MapTransform& t, std::string& text, std::vector<Tcl_Obj*>& numbers) {
  text.clear();
  numbers.clear();
  for (const Point& p : points) {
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

// The label texts of `shapes` and the scales from which they can be read in the labels' font.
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
  st.labels = MapLabelIndex(map_label_thresholds(*st.shapes, widths, line, MAP_LABEL_MARGIN));
}

// Makes the label of drawn parcel k under `t`, centred on its label point, with its parcel's tag.
Obj make_label(const tk::Interp& ui, const std::string& c, const MapState& st, std::size_t k, const MapTransform& t) {
  static const Obj fill(MAP_LABEL_FILL);
  const MapShapes::Shape& p = st.shapes->parcels[k];
  return ui.call({c, "create", "text", number_obj(map_canvas_coord(t.x(p.label.second))),
                  number_obj(map_canvas_coord(t.y(p.label.first))), "-text", st.label_texts[k], "-fill", fill, "-font",
                  label_font(), "-tags", map_tag(p.index)});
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

  const std::vector<bool> ticked = session.ticked_flags();
  const LookWords& looks = look_words();

  if (mc.made_for != st.generation) {
    ui.call({c, "delete", "all"});
    mc = MapCanvas();
    mc.made_for = st.generation;
    mc.shown = t;
    mc.polygons.reserve(shapes->parcels.size());
    mc.look.reserve(shapes->parcels.size());
    std::string buffer;
    std::vector<Tcl_Obj*> numbers;

    // Parcels, then buildings above them, then the labels above everything.
    std::vector<Obj> words{c, "create", "polygon", Obj()};
    for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
      const MapShapes::Shape& p = shapes->parcels[k];
      const MapLook look = map_look(ticked[p.index], st.flagged[k]);
      words.resize(4);
      words[3] = coords_of(*p.points, t, buffer, numbers);
      words.insert(words.end(), looks[look].begin(), looks[look].end());
      words.emplace_back("-tags");
      words.emplace_back(map_tag(p.index));
      mc.polygons.push_back(ui.call(words));
      mc.look.push_back(look);
    }
    const MapColours b = MAP_BUILDING;
    const std::vector<Obj> building_words{"-fill",  Obj(b.fill), "-outline", Obj(b.outline),
                                          "-width", b.width,     "-tags",    "bud"};
    for (const MapShapes::Shape& s : shapes->buildings) {
      words.resize(4);
      words[3] = coords_of(*s.points, t, buffer, numbers);
      words.insert(words.end(), building_words.begin(), building_words.end());
      ui.call(words);
    }
    mc.labels.assign(shapes->parcels.size(), Obj());
    for (const std::uint32_t k : st.labels.shown_at(t.s)) mc.labels[k] = make_label(ui, c, st, k, t);
    return;
  }

  if (t != mc.shown) {
    const double before = mc.shown.s;
    // Items stand at x = ox' + E·s'. A change of scale is one scaling by k = s/s' about the point that
    // stays in place, x0 = (ox − k·ox') / (1 − k), which puts them at ox + E·s (one pass over the items
    // instead of a scaling and a move); for k very near 1 that point lies far out, so the scaling is
    // about the origin and a move follows.
    const double k = t.s / mc.shown.s;
    double dx = t.ox - mc.shown.ox;
    double dy = t.oy - mc.shown.oy;
    if (std::abs(1.0 - k) >= 1e-3) {
      const double x0 = (t.ox - k * mc.shown.ox) / (1.0 - k);
      const double y0 = (t.oy - k * mc.shown.oy) / (1.0 - k);
      ui.call({c, "scale", "all", number_obj(x0), number_obj(y0), number_obj(k), number_obj(k)});
      dx = dy = 0.0;
    } else if (k != 1.0) {
      ui.call({c, "scale", "all", 0, 0, number_obj(k), number_obj(k)});
      dx = t.ox - k * mc.shown.ox;
      dy = t.oy - k * mc.shown.oy;
    }
    if (dx != 0.0 || dy != 0.0) ui.call({c, "move", "all", number_obj(dx), number_obj(dy)});
    mc.shown = t;
    // The labels that can be read at the new scale and not at the old, and those that no longer can.
    std::vector<Obj> gone{c, "delete"};
    for (const std::uint32_t k : st.labels.labels_between(before, t.s)) {
      if (st.labels.shown(k, t.s)) {
        if (!mc.labels[k]) mc.labels[k] = make_label(ui, c, st, k, t);
      } else if (mc.labels[k]) {
        gone.push_back(std::move(mc.labels[k]));
        mc.labels[k] = Obj();
      }
    }
    if (gone.size() > 2) ui.call(gone);
  }
  std::vector<Obj> words{c, "itemconfigure", Obj()};
  for (std::size_t k = 0; k < shapes->parcels.size(); ++k) {
    const MapLook look = map_look(ticked[shapes->parcels[k].index], st.flagged[k]);
    if (look == mc.look[k]) continue;
    words.resize(3);
    words[2] = mc.polygons[k];
    words.insert(words.end(), looks[look].begin(), looks[look].end());
    ui.call(words);
    mc.look[k] = look;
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
