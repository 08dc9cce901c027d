#pragma once
// The main window App: the window state that every area of the window works on, and the operations of
// each area. Every area keeps its operations in a file of its own, named in its section below.
// Everything here runs on the event-loop thread; a worker gets copies of what it needs when it starts.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/app_config.hpp"
#include "app/logic/generation.hpp"
#include "app/logic/map_view.hpp"
#include "app/logic/preview.hpp"
#include "app/logic/rasterizer.hpp"
#include "app/tk/interp.hpp"
#include "terravid/checks/problems.hpp"
#include "render_official/render_context.hpp"
#include "terravid/model/model.hpp"
#include "updater/download.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

// Values fixed once at start-up, before the window exists.
struct Program {
  bool PREVIEW_OK = false;     // the preview probe found the rasteriser and its image bridge
  std::string preview_notice;  // what the preview pane shows for the whole run when PREVIEW_OK is false
  std::shared_ptr<const RasterPlugin> raster;  // the loaded rasteriser when PREVIEW_OK
  std::string APP_VERSION;
  std::string APP_LICENSE;  // the about text
  std::filesystem::path CONFIG;  // config.json beside the program
};

// The program-wide values of a start: the preview probe (preview.cpp), the version, the about text and
// the settings file's path.
Program program_values();

// Probes the optional preview rasteriser in the program's own folder once; fills PREVIEW_OK, the
// notice and the plugin (preview.cpp).
void probe_preview(Program& program);

struct ParcelListState;
struct MapState;

class App {
 public:
  // Builds the main window on the root window "." of `ui` in its start state: title and size, the plain
  // fields, the tenure dictionary, the widgets, the settings, and the silent update check 1500 ms later.
  App(const tk::Interp& ui, Program program);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  static constexpr int MAP_DRAG_PX = app::MAP_DRAG_PX;
  static constexpr double MAP_ZOOM_MAX = app::MAP_ZOOM_MAX;
  static constexpr double MAP_ZOOM_MIN = app::MAP_ZOOM_MIN;
  static constexpr int MAX_PREVIEW_PAGES = 30;

  const tk::Interp& ui;
  const Program prog;

  // ---- Window state (start-up, app.cpp). The register model is shared with workers: loading or
  // detaching replaces these objects and never changes one that a worker holds.
  std::shared_ptr<const std::vector<Parcel>> dzialki;
  std::shared_ptr<const RegisterMeta> meta;
  std::shared_ptr<const ProblemSet> problem;
  std::set<std::string> selected;  // row ids (decimal positions in dzialki) of the ticked parcels
  std::string lic_date;            // date of the last data-licence document, day-month-year
  std::optional<std::string> _hover_iid;
  std::map<std::string, std::string> _base_tag;
  tk::TimerId _preview_after = 0;
  std::vector<tk::Obj> _preview_imgs;
  std::optional<std::string> _preview_iid;
  std::optional<std::filesystem::path> gml_path;
  std::vector<std::pair<std::string, std::string>> _map_windows;  // (window, canvas) paths
  int _map_stamp = 0;
  tk::Var var_autoupdate;
  std::string _skip_version;
  std::optional<std::string> sort_col;
  bool sort_rev = false;

  // ---- Widgets (paths) and form variables, made by _build_ui.
  std::string lbl_file = ".filebar.file";
  std::string warn_box = ".warnbar";        // the warning bar: the view of lbl_dane and its scroll bar
  std::string warn_view = ".warnbar.view";  // a canvas showing a few lines of lbl_dane
  std::string lbl_dane = ".warnbar.view.dane";
  std::string btn_feedback = ".feedback";
  std::map<std::string, tk::Var, std::less<>> vars;  // header key -> text variable
  tk::Var var_eidas;
  tk::Var var_filter;
  std::string lbl_count = ".selbar.count";
  std::vector<std::string> cols;
  std::map<std::string, std::string> heads;
  std::string _cellfont = "TkDefaultFont";
  std::string _headfont = "TkHeadingFont";
  std::string tree = ".panes.list.tree";
  std::string right_nb = ".panes.nb";
  std::string pv_canvas = ".panes.nb.preview.canvas";
  std::string tab_map = ".panes.nb.map";
  std::string map_bar = ".panes.nb.map.bar";
  std::string map_canvas = ".panes.nb.map.canvas";
  tk::Var var_zip;
  std::string status = ".actions.status";

  // ---- Start-up and about box (app.cpp, about.cpp, open_file.cpp).
  std::string _title_text() const;
  void show_about();
  // Opens a file or folder with the default application (xdg-open, started without a shell and reaped
  // off the event loop). Throws terravid::Error when xdg-open cannot be started.
  void _open_file(const std::string& path);
  // Sets the status line.
  void set_status(const std::string& text);

  // ---- Layout (main_window.cpp).
  void _build_ui();

  // ---- Header form and render context (header_form.cpp).
  HeaderForm _form() const;
  void _set_form(const HeaderForm& form);
  RenderContext _ctx() const;

  // ---- Settings file (settings.cpp).
  void _load_cfg();
  void _save_cfg();

  // ---- Loading and detaching a register file (gml_file.cpp). A load replaces dzialki, meta and
  // problem with new objects (a worker keeps the ones it copied), empties `selected` and rebuilds the list.
  void open_gml();
  // Loads `path` as the open dialog's answer does; false when the file cannot be read (the error box was
  // shown and everything loaded before stays).
  bool _load_gml(const std::filesystem::path& path);
  void clear_gml();
  void _show_data_warnings();

  // ---- Data-licence document (licence_doc.cpp).
  void open_odt();

  // ---- Parcel list (parcel_list.cpp). A row id is the decimal position of a parcel in dzialki; the
  // tick selection `selected` holds row ids, also of rows that the filter hides. The handlers get the
  // pointer position in list coordinates.
  //
  // Rebuilds the list from dzialki, meta, problem and selected under the filter and sort, then redraws
  // every map. The rows are made once per loaded model; a rebuild reorders and hides them.
  void refresh_tree();
  // The row ids that the list shows, in display order, as of the last rebuild.
  std::vector<std::string> shown_rows() const;
  // The first of them, none when the list shows no row.
  std::optional<std::string> first_shown_row() const;
  // The positions in dzialki of the ticked parcels, ascending (list order).
  std::vector<std::size_t> ticked_positions() const;
  std::string _owner_summary(const Parcel& d) const;
  void sort_by(const std::string& col);
  void toggle_all_visible();
  void select_all(bool on);
  void on_click(int x, int y);
  void on_motion(int x, int y);
  void on_leave();
  void _autosize_columns();
  void _update_sel_header();
  void _update_count();
  // What the list keeps per loaded model: its rows, their texts' widths and their current tags.
  std::shared_ptr<ParcelListState> _list;

  // ---- PDF generation requests (generation.cpp). Each request runs on a worker of its own with inputs
  // captured here; its completion and failure come back as posted callbacks.
  void generate(bool all_rows);
  void generate_split(const std::string& mode);
  // True when a file is loaded; else the box "Brak danych" asks for one. Every request starts with it.
  bool _has_file_or_warn();
  // Reports a written PDF of `n` parcels and offers to open it.
  void _done(const std::string& out, std::size_t n);
  // Reports a written split set of `n` files in `outdir` (as the dialog gave it) and offers the folder.
  void _done_split(const std::string& outdir, std::size_t n, bool made_zip);
  SplitFolders _split_folders;  // folders that running splits write into

  // ---- Live preview (preview.cpp). Requests are numbered: a render whose request is no longer the
  // latest, or whose register was detached or replaced, is dropped.
  void _schedule_preview(std::optional<std::string> iid = std::nullopt);
  // The empty preview (no pages, total 0), as after detaching.
  void _show_empty_preview();
  // The debounce timer's callback: captures the inputs and starts the render's worker.
  void _render_preview();
  // Shows rendered pages (of an extract of `total` pages), or the empty hint for no pages.
  void _show_preview(const std::vector<RasterImage>& pages, int total = 0);
  // Shows the failure notice; the scroll region stays.
  void _show_preview_failed();
  // Mouse-wheel scrolling of the preview canvas.
  void _bind_preview_scroll();
  PreviewRequests _preview_requests;

  // ---- List exports (list_export.cpp).
  void export_list();
  void export_list_csv();

  // ---- Feedback report (feedback.cpp).
  void save_feedback_report();
  // Shows `report` in the modal preview; true only when the user chose "Zapisz…".
  bool _preview_feedback(const std::string& report);

  // ---- Parcel map (map.cpp). Every map canvas (the tab's and one per separate window) has its own
  // view state. Its items are made once per loaded model; later drawings move and scale them with the
  // view and recolour the parcels whose tick state changed.
  //
  // The view state of `canvas`, made on first use.
  MapViewState& _map_view(const std::string& canvas);
  // Draws `canvas` from the window state: the loaded parcels and buildings, or the hint.
  void _draw_map(const std::string& canvas);
  // Back to the whole view, drawn.
  void _map_fit(const std::string& canvas);
  // Draws the tab's map and every separate map window still open; drops the closed ones.
  void _redraw_maps();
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
  void _map_double_click(const std::string& canvas);
  // The parcel under the canvas point (x, y): the topmost item that carries a "dz" tag.
  std::optional<std::size_t> _map_hit(const std::string& canvas, int x, int y);
  // Ticks or unticks parcel `idx`, rebuilds the list (which redraws every map), asks for its preview.
  void _map_toggle(std::size_t idx);
  void open_map_window();
  std::map<std::string, MapViewState> _map_v;  // by canvas path
  std::shared_ptr<MapState> _map;               // the shapes of the loaded model and each canvas's items
  int _map_windows_opened = 0;

  // ---- Update checks (updates.cpp). Both checks read the manifest on a worker; the manual one always
  // reports, the silent one at start-up only offers a newer version that was not silenced.
  void check_updates();
  void _show_update_result(const updater::CheckResult& result);
  void _maybe_autocheck_updates();
  // The host name of the update server, named in the tooltip of "Sprawdź aktualizacje".
  std::string _update_host() const;
  // Opens the product's download page in the browser; a failure is ignored.
  void _open_download_page();

  // ---- Update offer, download and installation (update_offer.cpp, update_download.cpp).
  // The offer window of the silent check; not modal.
  void _offer_update(const updater::UpdateInfo& info);
  // Downloads the installer of `info` on a worker under a modal progress window with a cancel button.
  void _download_and_install(const updater::UpdateInfo& info);
  // The report of a failed download whose progress window is `win`.
  void _download_failed(const std::string& win, const std::string& err, bool cancelled);
  // What follows a finished download: the installer is kept; a verified one is offered for installation.
  void _install_downloaded(const std::string& win, const updater::DownloadResult& res,
                           const updater::UpdateInfo& info);
  tk::Var var_skip;       // the offer's check box "Nie przypominaj mi o tej wersji"
  int _download_seq = 0;  // numbers the progress windows

 private:
  // A control of the action bar with the blanks left and right of it.
  struct ActionControl {
    std::string path;
    int pad_left = 0;
    int pad_right = 0;
  };
  // A group of the action bar, kept on one row, after a separator where it follows another on its row.
  struct ActionGroup {
    std::string separator;
    std::vector<ActionControl> controls;
  };

  void _pack_regions();
  // The window's minimum size: every bar whole, the panes still usable.
  void _apply_min_size();
  // Spreads the action bar's groups over as many rows as its width `width` needs.
  void _flow_action_bar(int width);
  std::vector<int> _action_group_widths() const;
  int _action_gap() const;  // a separator with its blanks
  int _action_bar_min_width() const;
  int _action_bar_height(int width) const;
  int _form_min_width() const;
  // The warning bar's view: a few lines, the rest scrolls; the padding above its first line.
  int _warning_bar_max_height() const;
  int _warning_bar_padding() const;
  void _schedule_warning_fit();
  void _fit_warning_bar();
  void _build_file_bar();
  void _build_warning_bar();
  void _build_selection_bar();
  void _build_panes();
  void _build_list_pane(const std::string& parent);
  void _build_preview_tab();
  void _build_map_tab();
  void _build_action_bar();
  void _build_header_form();
  // A themed button with `text` running `fn`.
  void _button(const std::string& path, const std::string& text, std::function<void()> fn);

  std::vector<ActionGroup> _action_groups;
  std::vector<int> _action_rows;  // the row of each group as last packed
  bool _warning_fit_pending = false;
};

}  // namespace terravid::app
