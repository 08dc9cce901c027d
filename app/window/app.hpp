#pragma once
// The main window App: it composes the window's parts — the session (what is loaded), the header form,
// the warning bar, the parcel list, the preview, the maps, the action bar and the update flow — with
// the file bar and the settings, and runs the requests that need several of them (loading a file, the
// PDF and split requests, the exports, the feedback report). Everything here runs on the event-loop
// thread; a worker gets copies of what it needs when it starts.
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/logic/app_config.hpp"
#include "app/logic/generation.hpp"
#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"
#include "app/window/action_bar.hpp"
#include "app/window/header_form.hpp"
#include "app/window/map.hpp"
#include "app/window/parcel_list.hpp"
#include "app/window/preview.hpp"
#include "app/window/program.hpp"
#include "app/window/update_flow.hpp"
#include "app/window/warning_bar.hpp"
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
  // ---- Start-up, about box, status line and the default application (app.cpp).
  std::string _title_text() const;
  void show_about();
  // Opens a file or folder with the default application (xdg-open, started without a shell and reaped
  // off the event loop). Throws terravid::Error when xdg-open cannot be started.
  void _open_file(const std::string& path);
  void set_status(const std::string& text);

  // ---- Layout: the parts' regions in their order (main_window.cpp).
  void _build_ui();
  void build_file_bar();
  void build_panes();
  void pack_regions();
  // The window's minimum size: every bar whole, the panes still usable.
  void apply_min_size();

  // ---- The render context of a request, from the header form (app.cpp).
  RenderContext _ctx() const;

  // ---- Settings file (settings.cpp).
  void _load_cfg();
  void _save_cfg();

  // ---- Loading and detaching a register file (gml_file.cpp).
  void open_gml();
  // Loads `path` as the open dialog's answer does; false when the file cannot be read (the error box was
  // shown and everything loaded before stays).
  bool load_gml(const std::filesystem::path& path);
  void clear_gml();
  void _show_data_warnings();

  // ---- Data-licence document (licence_doc.cpp).
  void open_odt();

  // ---- PDF generation requests (generation.cpp). Each request runs on a worker of its own with inputs
  // captured here; its completion and failure come back as posted callbacks.
  void generate(bool all_rows);
  void generate_split(const std::string& mode);
  // True when a file is loaded; else the box "Brak danych" asks for one. Every request starts with it.
  bool has_file_or_warn();
  // Reports a written PDF of `n` parcels and offers to open it.
  void _done(const std::string& out, std::size_t n);
  // Reports a written split set of `n` files in `outdir` (as the dialog gave it) and offers the folder.
  void _done_split(const std::string& outdir, std::size_t n, bool made_zip);
  // Posts the failure report of a worker: the box "Błąd generowania", then the status "Błąd.". `before`
  // runs first, on the event loop.
  void post_failure(const std::exception_ptr& failure, const std::vector<std::string>& where,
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
  std::string lic_date;        // date of the last data-licence document, day-month-year
  SplitFolders split_folders;  // folders that running splits write into
  tk::Var var_autoupdate;      // the box "przy starcie": the silent update check runs at start

  // The parts, in the order they are made; each talks to the others through the callbacks given here.
  HeaderFormView form;
  WarningBar warnings;
  ParcelList list;
  Preview preview;
  ParcelMap maps;
  ActionBar actions;
  UpdateFlow updates;

  std::string lbl_file;  // the file bar's label, made by build_file_bar
};

}  // namespace terravid::app
