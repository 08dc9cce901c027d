#pragma once
// The main window App: it composes the window's parts — the session (what is loaded), the parcel list,
// the preview, the maps and the update flow — with the bars, the header form and the settings, and
// runs the requests that need all of them (loading a file, the PDF and split requests, the exports,
// the feedback report). Everything here runs on the event-loop thread; a worker gets copies of what it
// needs when it starts.
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/logic/app_config.hpp"
#include "app/logic/generation.hpp"
#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"
#include "app/window/map.hpp"
#include "app/window/parcel_list.hpp"
#include "app/window/preview.hpp"
#include "app/window/program.hpp"
#include "app/window/update_flow.hpp"
#include "render_official/render_context.hpp"

namespace terravid::app {

class App {
 public:
  // Builds the main window on the root window "." of `ui` in its start state: title and size, the
  // tenure dictionary, the widgets, the settings, and the silent update check 1500 ms later.
  App(const tk::Interp& ui, Program program);
  App(const App&) = delete;
  App& operator=(const App&) = delete;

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

  // ---- Start-up, about box and status line (app.cpp, about.cpp, open_file.cpp).
  std::string _title_text() const;
  void show_about();
  // Opens a file or folder with the default application (xdg-open, started without a shell and reaped
  // off the event loop). Throws terravid::Error when xdg-open cannot be started.
  void _open_file(const std::string& path);
  void set_status(const std::string& text);

  // ---- Layout (main_window.cpp).
  void _build_ui();
  void _build_file_bar();
  void _build_warning_bar();
  void _build_panes();
  void _build_action_bar();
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

  // ---- Header form and render context (header_form.cpp).
  void _build_header_form();
  HeaderForm _form() const;
  void _set_form(const HeaderForm& form);
  RenderContext _ctx() const;

  // ---- Settings file (settings.cpp).
  void _load_cfg();
  void _save_cfg();

  // ---- Loading and detaching a register file (gml_file.cpp).
  void open_gml();
  // Loads `path` as the open dialog's answer does; false when the file cannot be read (the error box was
  // shown and everything loaded before stays).
  bool _load_gml(const std::filesystem::path& path);
  void clear_gml();
  void _show_data_warnings();

  // ---- Data-licence document (licence_doc.cpp).
  void open_odt();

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
  // Posts the failure report of a worker: the box "Błąd generowania", then the status "Błąd.". `before`
  // runs first, on the event loop.
  void _post_failure(std::exception_ptr failure, const std::vector<std::string>& where,
                     std::function<void()> before = {});

  // ---- List exports (list_export.cpp).
  void export_list();
  void export_list_csv();

  // ---- Feedback report (feedback.cpp).
  void save_feedback_report();
  // Shows `report` in the modal preview; true only when the user chose "Zapisz…".
  bool _preview_feedback(const std::string& report);

  const tk::Interp& ui;
  const Program prog;
  Session session;
  std::string lic_date;         // date of the last data-licence document, day-month-year
  SplitFolders _split_folders;  // folders that running splits write into

  // The parts, in the order they are made; each talks to the others through the callbacks given here.
  ParcelList list;
  Preview preview;
  ParcelMap maps;
  UpdateFlow updates;

  // Widgets (paths) and form variables, made by _build_ui.
  std::string lbl_file = ".filebar.file";
  std::string warn_box = ".warnbar";        // the warning bar: the view of lbl_dane and its scroll bar
  std::string warn_view = ".warnbar.view";  // a canvas showing a few lines of lbl_dane
  std::string lbl_dane = ".warnbar.view.dane";
  std::string btn_feedback = ".feedback";
  std::map<std::string, tk::Var, std::less<>> vars;  // header key -> text variable
  tk::Var var_eidas;
  std::string right_nb = ".panes.nb";
  tk::Var var_zip;
  tk::Var var_autoupdate;
  std::string status = ".actions.status";

  std::vector<ActionGroup> _action_groups;
  std::vector<int> _action_rows;  // the row of each group as last packed
  bool _warning_fit_pending = false;
};

}  // namespace terravid::app
