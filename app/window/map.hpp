#pragma once
// The parcel map part of the main window: the map tab and the separate map windows, each canvas with
// its own view state, their drawing, navigation and click selection. A click on a parcel ticks or
// unticks it in the session and says so. Event-loop thread only.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/map_view.hpp"
#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"

namespace terravid::app {

struct MapState;

class ParcelMap {
 public:
  static constexpr int MAP_DRAG_PX = app::MAP_DRAG_PX;
  static constexpr double MAP_ZOOM_MAX = app::MAP_ZOOM_MAX;
  static constexpr double MAP_ZOOM_MIN = app::MAP_ZOOM_MIN;

  struct Callbacks {
    // A click toggled the tick of row `iid`: the list is rebuilt (which redraws every map) and the
    // preview follows.
    std::function<void(const std::string& iid)> toggled;
  };

  ParcelMap(const tk::Interp& ui, Session& session, Callbacks callbacks);
  ~ParcelMap();
  ParcelMap(const ParcelMap&) = delete;
  ParcelMap& operator=(const ParcelMap&) = delete;

  // The tab "Mapa" of `notebook`: its bar with the map controls and the canvas.
  void build_tab(const std::string& notebook);
  // Draws the tab's map and every separate map window still open; drops the closed ones.
  void _redraw_maps();
  void open_map_window();

 private:
  // The view state of `canvas`, made on first use.
  MapViewState& _map_view(const std::string& canvas);
  // Draws `canvas` from the session: the loaded parcels and buildings, or the hint. Its items are made
  // once per loaded model; later drawings move and scale them with the view and recolour the parcels
  // whose tick state changed.
  void _draw_map(const std::string& canvas);
  // Back to the whole view, drawn.
  void _map_fit(const std::string& canvas);
  // The "＋", "－" and "Dopasuj" buttons in `bar`, acting on `canvas`.
  void _add_map_controls(const std::string& bar, const std::string& canvas);
  // The mouse and resize bindings of a map canvas.
  void _bind_map_nav(const std::string& canvas);
  void _map_zoom_at(const std::string& canvas, double factor, double mx, double my);
  void _map_zoom_step(const std::string& canvas, double factor);
  void _map_wheel(const std::string& canvas, double delta, int x, int y);
  void _map_pan_start(const std::string& canvas, int x, int y);
  void _map_pan_move(const std::string& canvas, int x, int y);
  void _map_click_release(const std::string& canvas, int x, int y);
  // The second press of a double click: the first release's toggle taken back, the whole view.
  void on_map_double_click(const std::string& canvas);
  // The parcel under the canvas point (x, y): the topmost item that carries a "dz" tag.
  std::optional<std::size_t> _map_hit(const std::string& canvas, int x, int y);
  // Ticks or unticks parcel `idx` and says so.
  void _map_toggle(std::size_t idx);

  const tk::Interp& ui;
  Session& session;
  Callbacks callbacks;

  std::string map_canvas = ".panes.nb.map.canvas";
  std::vector<std::pair<std::string, std::string>> _map_windows;  // (window, canvas) paths
  int map_windows_opened = 0;
  std::map<std::string, MapViewState> _map_v;  // by canvas path
  std::unique_ptr<MapState> map_state;         // the shapes of the loaded model and each canvas's items
};

}  // namespace terravid::app
