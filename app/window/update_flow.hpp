#pragma once
// The update part of the window: the manual check behind "Sprawdź aktualizacje", the silent check at
// start-up, the offer window, the installer download under its progress window and what follows it.
// The only part of the window that talks to the update server. Event-loop thread only.
#include <functional>
#include <string>

#include "app/tk/interp.hpp"
#include "app/window/program.hpp"
#include "updater/download.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

class UpdateFlow {
 public:
  struct Callbacks {
    std::function<void(const std::string&)> status;  // sets the status line
    std::function<void()> save_settings;             // after the user silenced a version
    std::function<bool()> auto_check;                // whether the silent check at start-up may run
  };

  // Sets the HTTPS library up for the whole run; called once, before any thread starts.
  static void prepare_network();

  UpdateFlow(const tk::Interp& ui, const Program& prog, Callbacks callbacks);
  UpdateFlow(const UpdateFlow&) = delete;
  UpdateFlow& operator=(const UpdateFlow&) = delete;

  // The manual check: reads the manifest on a worker and always reports. One check at a time: a press
  // while a check runs or its box or offer is open, or while the installer it led to downloads and
  // until the download's report is answered, does nothing, except during the silent check's reading,
  // whose result is then reported as this check's.
  void check_updates();
  // The silent check of the start: offers a newer version that was not silenced, shows nothing else.
  // Left out when a manual check or a download is under way.
  void _maybe_autocheck_updates();
  // The host name of the update server, named in the tooltip of "Sprawdź aktualizacje".
  std::string update_host() const;

  // The version the user asked not to be reminded of, as the settings keep it.
  const std::string& skip_version() const { return _skip_version; }
  void set_skip_version(std::string version) { _skip_version = std::move(version); }

 private:
  // The result of either check's worker, on the event loop: `skip` is the silenced version that the
  // silent check captured.
  void check_done(const updater::CheckResult& result, const std::string& skip);
  void _show_update_result(const updater::CheckResult& result);
  // Opens the product's download page in the browser; a failure is ignored.
  void open_download_page();
  // The offer window of the silent check; not modal.
  void _offer_update(const updater::UpdateInfo& info);
  // Downloads the installer of `info` on a worker under a modal progress window with a cancel button.
  void _download_and_install(const updater::UpdateInfo& info);
  // The report of a failed download whose progress window is `win`.
  void _download_failed(const std::string& win, const std::string& err, bool cancelled);
  // What follows a finished download: the installer is kept and named, never started.
  void _install_downloaded(const std::string& win, const updater::DownloadResult& res, const updater::UpdateInfo& info);

  const tk::Interp& ui;
  const Program& prog;
  Callbacks callbacks;
  std::string _skip_version;
  tk::Var var_skip;      // the offer's check box "Nie przypominaj mi o tej wersji"
  int download_seq = 0;  // numbers the progress windows
  // The check under way: none; the silent one, reading or with its offer open; one that reports,
  // reading or with its box open; or the download that either led to, from its progress window until
  // its report is answered. A box's nested event loop runs posted results and presses, and the progress
  // window's grab holds the pointer but not the keyboard, so without this a second check's question
  // would open inside the first, and a second download would run beside the first.
  enum class Check { none, silent, offer, manual, download };
  Check running = Check::none;
  // `running` by name in ::tv::update_check ("none", "silent", "offer", "manual", "download"): the end
  // of a check that shows nothing is seen nowhere else (tests wait for it).
  tk::Var var_running;
  void set_running(Check check);
  // Held by a download's report: the download ends once its boxes are answered, however the report
  // leaves.
  struct DownloadEnd {
    explicit DownloadEnd(UpdateFlow& flow) : flow(flow) {}
    DownloadEnd(const DownloadEnd&) = delete;
    DownloadEnd& operator=(const DownloadEnd&) = delete;
    ~DownloadEnd() { flow.set_running(Check::none); }
    UpdateFlow& flow;
  };
};

}  // namespace terravid::app
