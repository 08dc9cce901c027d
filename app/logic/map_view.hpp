#pragma once
// The parcel map without Tk: what a loaded file gives to draw, the view state of one map canvas (fit,
// zoom, pan, the click/drag and double-click rules), the transform, the colours, the hit tags and the
// scales at which the parcels' labels can be read.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/logic/map_index.hpp"
#include "terravid/model/model.hpp"

namespace terravid::app {

inline constexpr int MAP_DRAG_PX = 4;         // pointer travel above which a press and release is a drag
inline constexpr double MAP_ZOOM_MAX = 60.0;  // as a multiple of the fit scale, or MAP_ZOOM_MAX_PX if more
inline constexpr double MAP_ZOOM_MIN = 0.2;
// Pixels per unit of the file's coordinates (metres in the register's systems) that a view may always
// reach, however large the file: enough for the number of a parcel a few metres wide.
inline constexpr double MAP_ZOOM_MAX_PX = 20.0;
inline constexpr double MAP_ZOOM_IN = 1.25;
inline constexpr double MAP_ZOOM_OUT = 0.8;
inline constexpr int MAP_MIN_SIDE = 50;  // a canvas smaller than this in a direction counts as this
// A canvas larger than this in a direction counts as this: no window gets near it, and it keeps every
// size the map computes with far inside an int.
inline constexpr int MAP_MAX_SIDE = 1 << 16;
inline constexpr int MAP_MARGIN = 32;  // pixels of the limiting dimension left free by a fit

// The largest distance from the canvas origin, in pixels, of a coordinate the map gives the canvas. Tk
// keeps item bounding boxes in ints, widened by outline widths and text extents; this leaves them room.
inline constexpr double MAP_COORD_LIMIT = 16777216.0;

// Free pixels a label keeps on every side of its text, from its parcel's outline and from other labels.
inline constexpr double MAP_LABEL_MARGIN = 2.0;

inline constexpr std::string_view MAP_HINT = "(wczytaj plik GML, aby zobaczyć mapę działek)";

// What a map draws of a loaded file: the parcels with at least 3 usable points (both values finite),
// in list order, and the buildings likewise, each through its usable points in their stored order;
// with what a view needs to find them and draw them at its scale.
struct MapShapes {
  struct Shape {
    std::uint32_t index = 0;          // position in dzialki (buildings: in budynki)
    const Outline* points = nullptr;  // the usable points: the stored outline, or a copy without the others
    MapRect box;                      // the bounding box of the points
    std::uint32_t weights = 0;        // where the points' weights begin in `weights`
  };
  std::vector<Shape> parcels;
  std::vector<Shape> buildings;
  std::optional<MapRect> extent;  // the box of every drawn point; none when there is nothing to draw
  // map_point_weights of every shape's points, parcels first, then buildings.
  std::vector<float> weights;
  MapIndex parcel_index;  // the parcels' boxes, by position in `parcels`
  MapIndex building_index;

  bool empty() const { return !extent.has_value(); }
  std::span<const float> weights_of(const Shape& s) const { return {weights.data() + s.weights, s.points->size()}; }

  // The model the points belong to, and the copies of outlines that had points to leave out.
  std::shared_ptr<const std::vector<Parcel>> dzialki;
  std::shared_ptr<const RegisterMeta> meta;
  std::deque<Outline> cleaned;
};

// The shapes of a loaded model (either may be null: nothing of it is drawn), all that drawing the
// outlines needs; the weights are worked out on the machine's cores. The labels' points and scales are
// map_place_labels' (map_labels.hpp), a later piece of work.
std::shared_ptr<const MapShapes> map_shapes(std::shared_ptr<const std::vector<Parcel>> dzialki,
                                            std::shared_ptr<const RegisterMeta> meta);

// The result of a click on a map: which parcel it toggled and what it left, so that a double click can
// take it back.
struct MapToggle {
  std::uint32_t index = 0;
  bool ticked = false;  // the parcel's tick state after the toggle
  int stamp = 0;        // the window's map stamp at the toggle
};

// The view state of one map canvas.
struct MapViewState {
  std::optional<double> s;  // pixels per coordinate unit; none: no view yet, the next drawing fits
  double ox = 0.0;
  double oy = 0.0;
  std::optional<int> stamp;                 // the window's map stamp at the last fit
  std::optional<std::pair<int, int>> drag;  // pointer at the last press or motion of a gesture
  double moved = 0.0;                       // pointer travel since the last press, |dx| + |dy| per step
  bool user = false;                        // set by hand: kept through resizes
  std::optional<double> s_fit;              // fit scale for the canvas's current size
  std::optional<int> fit_w;
  std::optional<int> fit_h;

  // Double click: the toggle of the last release judged as a click, and whether the next release of
  // the left button ends a double click.
  std::optional<MapToggle> last_toggle;
  bool double_release = false;
};

// (a − b) × s, also where a − b exceeds the doubles (finite a and b of opposite signs near the largest
// double): then from the halves, whose difference always is finite; halving and doubling are exact.
inline double map_scaled_difference(double a, double b, double s) {
  const double d = a - b;
  if (std::isfinite(d)) return d * s;
  return (a * 0.5 - b * 0.5) * s * 2.0;
}

// x = ox + (e − e_min) × s, y = oy + (n_max − n) × s: east to the right, north up. For a point of the
// extent and a view of it (scale at most map_zoom_limit of its fit scale) both are finite.
struct MapTransform {
  double s = 1.0;
  double ox = 0.0;
  double oy = 0.0;
  double e_min = 0.0;
  double n_max = 0.0;

  double x(double e) const { return ox + map_scaled_difference(e, e_min, s); }
  double y(double n) const { return oy + map_scaled_difference(n_max, n, s); }
  bool operator==(const MapTransform&) const = default;
};

// The rectangle of the map that a canvas of width × height pixels shows under `t`, widened on every side
// by `margin` times the width and height.
MapRect map_view_area(const MapTransform& t, int width, int height, double margin);

// A coordinate as the canvas may take it: within ±MAP_COORD_LIMIT (a NaN, which no transform of a point
// of the extent gives, counts as 0).
double map_canvas_coord(double v);

// The size a fit uses: each side at least 50 and at most MAP_MAX_SIDE pixels.
std::pair<int, int> map_fit_size(int width, int height);

// The scale at which `extent` fits into w × h (taken as map_fit_size gives them) with 32 pixels of the
// limiting dimension to spare; a span narrower than 1e-9 counts as 1e-9. Finite and above 0 for every
// finite extent.
double map_fit_scale(const MapRect& extent, int w, int h);

// The view of a drawing of `extent` on a canvas of width × height: stores s_fit, refits when the view
// has no scale, when `stamp` differs from the view's, or when an automatic view's canvas size changed;
// returns the transform the drawing uses.
MapTransform map_prepare_view(MapViewState& v, const MapRect& extent, int stamp, int width, int height);

// A drawing with nothing to draw: no view.
void map_clear_view(MapViewState& v);

// Back to the whole view at the next drawing.
void map_reset_view(MapViewState& v);

// The largest scale of a view whose fit scale is s_fit: 60 fit scales, or 20 pixels per unit where that
// is more, so that a county's parcels can be read however small its fit makes them; but the 20 pixels
// no further than 2^24 fit scales, where the extent's span (at most MAP_MAX_SIDE pixels at the fit)
// reaches 2^40 pixels: there every offset and point of a view is finite and still tells pixels apart,
// however wide the extent (no map of the Earth's surface comes near it).
inline double map_zoom_limit(double s_fit) {
  constexpr double most = 16777216.0;
  return std::max(s_fit * MAP_ZOOM_MAX, std::min(MAP_ZOOM_MAX_PX, s_fit * most));
}

// Zooms by `factor` about (mx, my), the scale kept between 0.2 × s_fit and map_zoom_limit(s_fit). True
// when the view changed (and needs drawing).
bool map_zoom_at(MapViewState& v, double factor, double mx, double my);

// The zoom factor of one wheel event: in for a positive delta, out for any other.
double map_wheel_factor(double delta);

// A press of button 1, 2 or 3 at (x, y): a gesture starts.
void map_pan_start(MapViewState& v, int x, int y);

// A motion with the button held: the map follows the pointer (any two int positions apart). True when
// the view changed.
bool map_pan_move(MapViewState& v, int x, int y);

enum class MapRelease {
  click,         // at most 4 pixels of travel: toggle the parcel under the pointer
  drag,          // more than 4: nothing more
  double_click,  // the release that ends a double click: nothing more
};

// The release of the left button: ends the gesture and tells what it was.
MapRelease map_release(MapViewState& v);

// Notes what a click's toggle left (or, with none, that the click toggled nothing).
void map_note_click(MapViewState& v, std::optional<MapToggle> toggle);

// The second press of a double click: the view goes back to the whole view, the release that follows
// is no click, and the result is the parcel whose toggle by the first release is to be taken back:
// the one that click toggled, when it still shows what that click left and no file was loaded or
// detached since. `is_ticked(index)` tells a parcel's tick state now.
template <class IsTicked>
std::optional<std::uint32_t> map_double_click(MapViewState& v, int stamp, IsTicked is_ticked) {
  std::optional<MapToggle> last = v.last_toggle;
  v.last_toggle.reset();
  v.drag.reset();
  v.moved = 0.0;
  v.double_release = true;
  map_reset_view(v);
  if (!last || last->stamp != stamp || is_ticked(last->index) != last->ticked) return std::nullopt;
  return last->index;
}

// How a parcel is drawn: ticked before flagged before plain.
enum class MapLook : std::uint8_t { plain, flagged, ticked };
MapLook map_look(bool ticked, bool flagged);

struct MapColours {
  std::string_view fill;
  std::string_view outline;
  int width = 1;
};
MapColours map_colours(MapLook look);

inline constexpr MapColours MAP_BUILDING{"#D9D9D9", "#ADADAD", 1};
inline constexpr std::string_view MAP_LABEL_FILL = "#333";
inline constexpr std::string_view MAP_HINT_FILL = "#888";

// The canvas tag of a parcel's polygon and label.
std::string map_tag(std::uint32_t index);

// The parcel index a tag names: "dz" followed by a decimal number; none for any other tag.
std::optional<std::uint32_t> map_tag_index(std::string_view tag);

// The parcel of one canvas item: its first tag that names one, in tag order.
std::optional<std::uint32_t> map_item_index(const std::vector<std::string>& tags);

}  // namespace terravid::app
