#pragma once
// The parcel map part of the main window: the map tab and the separate map windows, each canvas with
// its own view state, their drawing, navigation and click selection. A click on a parcel ticks or
// unticks it in the session and says so. Event-loop thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"

namespace terravid::app {

class MapLabelIndex;
struct MapCanvas;
struct MapState;
struct MapWork;

class ParcelMap {
 public:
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
  // Follows the session: starts the shapes and labels of a newly loaded model on workers (whether a map
  // is shown or not) and asks every map for a drawing.
  void _redraw_maps();
  void open_map_window();

 private:
  // Makes the record of a new map canvas `canvas` (in the separate window `window`, or none for the
  // tab's), with its bindings.
  MapCanvas& _add_canvas(const std::string& window, const std::string& canvas);
  // The record of `canvas`; none for a canvas that is no map (or no longer is).
  MapCanvas* _canvas(const std::string& canvas);
  // The canvas is going: its record and its drawing still asked for go with it.
  void _forget_canvas(const std::string& canvas);
  // Asks for one drawing of `mc` when the event loop is next idle, as Tk's widgets redisplay: every
  // change until then is drawn by that one.
  void _ask_drawing(MapCanvas& mc);
  // The drawing asked for: draws `mc` from the session, or waits for its mapping when it cannot be seen.
  void _draw_map(MapCanvas& mc);
  // The idle call of _ask_drawing; `data` is the MapCanvas.
  static void _idle_drawing(void* data);
  // A drawing keeps a core from the label work until it is on the screen: the idle call after it
  // (`data` is the ParcelMap) gives it back.
  void _hold_core();
  static void _release_core(void* data);

  // Starts the map work of the session's model, unless it is the one already worked on or shown.
  void _start_work();
  // Makes the latest work's label widths and starts its worker (or, with `on_worker` false or no thread
  // to be had, does the work here).
  void _launch_work(bool on_worker);
  // The work of number `id` has the shapes, then the labels; the latest work only is kept.
  void _shapes_arrived(std::uint64_t id, std::shared_ptr<const MapWork> work);
  void _labels_arrived(std::uint64_t id, std::shared_ptr<const MapLabelIndex> labels);
  void _work_failed(std::uint64_t id, const std::string& message);

  // Back to the whole view, drawn.
  void _map_fit(const std::string& canvas);
  // The "＋", "－" and "Dopasuj" buttons in `bar`, acting on `canvas`.
  void _add_map_controls(const std::string& bar, const std::string& canvas);
  // The mouse and resize bindings of every map canvas, on the binding tag each carries.
  void _bind_map_nav();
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

  std::string map_canvas;  // the tab's canvas, in the notebook build_tab was given
  int map_windows_opened = 0;
  std::unique_ptr<MapState> map_state;  // the loaded model's shapes and labels, and one record per canvas
};

}  // namespace terravid::app
