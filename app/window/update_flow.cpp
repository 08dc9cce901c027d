// The update part of the window: the manual check behind "Sprawdź aktualizacje" and the silent one at
// start-up, the offer window of the silent check, and the installer download under a modal progress
// window with the report that follows it. The manifest and the installer are read on workers, which
// touch no widget: progress, results and failures are posted to the event loop.
#include "app/window/update_flow.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/logic/start_program.hpp"
#include "app/logic/texts.hpp"
#include "app/logic/updates.hpp"
#include "app/tk/font.hpp"
#include "app/tk/post.hpp"
#include "app/window/message_box.hpp"
#include "app/window/widgets.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/failure.hpp"
#include "updater/https.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The notes box in characters of TkDefaultFont and in lines: fixed, so that no text from the server
// makes the window larger; longer notes scroll.
constexpr int kNotesWidth = 60;
constexpr int kNotesHeight = 8;
constexpr int kPadding = 14;

// The width the offer's version line may take: half the screen's, less the window's padding, so that
// no version makes the offer wider than the screen.
int version_line_px(const tk::Interp& ui, const std::string& win) {
  return ui.call({"winfo", "screenwidth", win}).to_int() / 2 - 2 * kPadding;
}

constexpr int kBarLength = 380;
constexpr int kBarPadX = 12;

bool exists(const tk::Interp& ui, const std::string& win) { return ui.call({"winfo", "exists", win}).to_bool(); }

void close_window(const tk::Interp& ui, const std::string& win) {
  if (!exists(ui, win)) return;
  ui.call({"grab", "release", win});
  ui.call({"destroy", win});
}

void paint(const tk::Interp& ui, const std::string& win, std::uint64_t got, std::optional<std::uint64_t> total) {
  if (!exists(ui, win)) return;
  if (total) {
    ui.call({win + ".bar", "configure", "-mode", "determinate", "-value", download_percent(got, *total)});
  } else {
    // Without a total the bar only shows that something arrives; its animation is not started.
    ui.call({win + ".bar", "configure", "-mode", "indeterminate"});
  }
  ui.call({win + ".lbl", "configure", "-text", download_progress_text(got, total)});
}

// Takes the application's input grab for `win`, now or, when it is not viewable yet, once it is mapped.
void grab_when_mapped(const tk::Interp& ui, const std::string& win) {
  try {
    ui.call({"grab", "set", win});
  } catch (const tk::TclError&) {
    ui.bind_add(win, "<Map>", {}, [&ui, win](const tk::Args&) {
      try {
        if (exists(ui, win) && ui.call({"grab", "current"}).str() != win) ui.call({"grab", "set", win});
      } catch (const tk::TclError&) {
      }
    });
  }
}

}  // namespace

void UpdateFlow::prepare_network() { updater::global_init(); }

UpdateFlow::UpdateFlow(const tk::Interp& ui, const Program& prog, Callbacks callbacks)
    : ui(ui), prog(prog), callbacks(std::move(callbacks)), var_running(ui, "::tv::update_check") {
  set_running(Check::none);
}

void UpdateFlow::set_running(Check check) {
  running = check;
  // In the order of Check's values.
  static constexpr std::array<std::string_view, 5> kNames = {"none", "silent", "offer", "manual", "download"};
  var_running.set(kNames.at(static_cast<std::size_t>(check)));
}

void UpdateFlow::check_updates() {
  // The silent check's reading goes on and reports as this check would; anything else under way
  // takes no press.
  const bool reading = running == Check::silent;
  if (running != Check::none && !reading) return;
  callbacks.status("Sprawdzanie aktualizacji…");
  set_running(Check::manual);
  if (reading) return;
  try {
    tk::start_worker([this, version = prog.APP_VERSION] {
      updater::CheckResult result = updater::check_status(version);
      tk::post([this, result] { check_done(result, {}); });
    });
  } catch (...) {
    // No thread to check on: reported as a check that failed.
    check_done(updater::CheckResult{"error", std::nullopt}, {});
  }
}

void UpdateFlow::check_done(const updater::CheckResult& result, const std::string& skip) {
  if (running == Check::manual) {
    _show_update_result(result);
    // A Yes hands the check over to its download, which ends it in its turn.
    if (running == Check::manual) set_running(Check::none);
    return;
  }
  set_running(Check::none);
  if (std::optional<updater::UpdateInfo> offer = silent_offer(result, skip)) _offer_update(*offer);
}

void UpdateFlow::_show_update_result(const updater::CheckResult& result) {
  if (result.status == "update" && result.info) {
    const updater::UpdateInfo& info = *result.info;
    callbacks.status("Dostępna aktualizacja " + shown_version(info.version));
    if (ask_yes_no(ui, "Aktualizacja dostępna", update_question(info, prog.APP_VERSION))) {
      _download_and_install(info);
    } else {
      open_download_page();
    }
  } else if (result.status == "current") {
    callbacks.status("Masz najnowszą wersję.");
    message_box(ui, "info", "ok", "Aktualizacje", "Masz najnowszą wersję (" + prog.APP_VERSION + ").");
  } else {
    callbacks.status("Nie udało się sprawdzić aktualizacji.");
    warn(ui, "Aktualizacje",
         "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.");
  }
}

void UpdateFlow::_maybe_autocheck_updates() {
  if (!callbacks.auto_check() || running != Check::none) return;
  set_running(Check::silent);
  // The worker gets the silenced version as it is now; the loop decides whether to offer, since a
  // press of the button may have turned this check into one that reports.
  try {
    tk::start_worker([this, version = prog.APP_VERSION, skip = _skip_version] {
      updater::CheckResult result = updater::check_status(version);
      tk::post([this, result, skip] { check_done(result, skip); });
    });
  } catch (...) {
    // The silent check stays silent when it cannot run.
    set_running(Check::none);
  }
}

std::string UpdateFlow::update_host() const { return url_host(updater::MANIFEST_URL()); }

void UpdateFlow::open_download_page() {
  try {
    start_program({"xdg-open", updater::DOWNLOAD_PAGE_URL()});
  } catch (...) {
    // Whether the browser opens is not reported.
  }
}

void UpdateFlow::_offer_update(const updater::UpdateInfo& info) {
  // The version as the manifest gives it is what may be silenced; the windows show it cut.
  const std::string ver = info.version;
  const std::string shown = shown_version(ver);
  callbacks.status("Dostępna aktualizacja " + shown);

  const std::string win = ".update_offer";
  if (ui.call({"winfo", "exists", win}).to_bool()) ui.call({"destroy", win});
  var_skip = tk::Var(ui, "::tv::update_skip");
  var_skip.set_bool(false);

  ui.call({"toplevel", win});
  // The offer is the silent check's question: the check lasts while it is open, however it closes.
  set_running(Check::offer);
  ui.bind_add(win, "<Destroy>", {"%W"}, [this, win](const tk::Args& a) {
    if (a.str(0) == win) set_running(Check::none);
  });
  ui.call({"wm", "transient", win, "."});
  ui.call({"wm", "title", win, "Dostępna aktualizacja"});
  ui.call({"wm", "resizable", win, 0, 0});

  const std::string f = win + ".body";
  ui.call({"ttk::frame", f, "-padding", kPadding});
  ui.call({"pack", f, "-fill", "both", "-expand", 1});
  // A version of wide characters would make the window wider than the screen, its buttons beyond it.
  const Obj head_font = Obj::list({"Segoe UI", 11, "bold"});
  const tk::FontMeasure head_measure(ui, head_font.str());
  const std::string head = cut_to_fit("Jest nowsza wersja: " + shown, version_line_px(ui, win),
                                      [&](std::string_view text) { return head_measure.width(text); });
  ui.call({"ttk::label", f + ".new", "-text", head, "-font", head_font});
  ui.call({"pack", f + ".new", "-anchor", "w"});
  ui.call({"ttk::label", f + ".have", "-text", "Masz zainstalowaną: " + prog.APP_VERSION});
  ui.call({"pack", f + ".have", "-anchor", "w", "-pady", Obj::list({2, 8})});
  if (!info.notes.empty()) {
    ui.call({"ttk::labelframe", f + ".notes", "-text", "Co nowego", "-padding", 8});
    ui.call({"pack", f + ".notes", "-anchor", "w", "-fill", "x", "-pady", Obj::list({0, 10})});
    const std::string text = f + ".notes.text";
    const std::string bar = f + ".notes.scroll";
    ui.call({"text",
             text,
             "-width",
             kNotesWidth,
             "-height",
             kNotesHeight,
             "-wrap",
             "word",
             "-font",
             "TkDefaultFont",
             "-relief",
             "flat",
             "-borderwidth",
             0,
             "-highlightthickness",
             0,
             "-padx",
             0,
             "-pady",
             0,
             "-cursor",
             "",
             "-yscrollcommand",
             Obj::list({bar, "set"})});
    // Read-only and in the frame's colour, so that it reads as the window's text rather than a field.
    const std::string background = ui.call({"ttk::style", "lookup", "TFrame", "-background"}).str();
    if (!background.empty()) ui.call({text, "configure", "-background", background});
    ui.call({"ttk::scrollbar", bar, "-orient", "vertical", "-command", Obj::list({text, "yview"})});
    ui.call({text, "insert", "1.0", offer_notes(info.notes)});
    ui.call({text, "configure", "-state", "disabled"});
    ui.call({"pack", bar, "-side", "right", "-fill", "y"});
    ui.call({"pack", text, "-side", "left", "-fill", "both", "-expand", 1});
  }
  ui.call({"ttk::checkbutton", f + ".skip", "-text", "Nie przypominaj mi o tej wersji", "-variable", var_skip.name()});
  ui.call({"pack", f + ".skip", "-anchor", "w", "-pady", Obj::list({0, 10})});
  ui.call({"ttk::frame", f + ".buttons"});
  ui.call({"pack", f + ".buttons", "-anchor", "w", "-fill", "x"});

  auto zamknij = [this, win, ver] {
    if (!ui.call({"winfo", "exists", win}).to_bool()) return;
    if (var_skip.get_bool()) {
      _skip_version = ver;
      callbacks.save_settings();
    }
    ui.call({"destroy", win});
  };
  // Installing never silences the version: the check box is not read.
  auto instaluj = [this, win, info] {
    if (!ui.call({"winfo", "exists", win}).to_bool()) return;
    ui.call({"destroy", win});
    _download_and_install(info);
  };
  button(ui, f + ".buttons.install", "Pobierz i zainstaluj", instaluj);
  ui.call({"pack", f + ".buttons.install", "-side", "right"});
  button(ui, f + ".buttons.later", "Później", zamknij);
  ui.call({"pack", f + ".buttons.later", "-side", "right", "-padx", 6});

  const Obj close = ui.callback(zamknij);
  ui.call({"wm", "protocol", win, "WM_DELETE_WINDOW", close});
  ui.call({"bind", win, "<Escape>", close});
}

void UpdateFlow::_download_and_install(const updater::UpdateInfo& info) {
  const std::string url = info.url;
  const std::string ver = shown_version(info.version);
  if (url.empty()) {
    warn(ui, "Aktualizacja", "Manifest nie zawiera adresu pobierania.");
    return;
  }

  const std::string win = ".update_download" + std::to_string(++download_seq);
  ui.call({"toplevel", win});
  ui.call({"wm", "transient", win, "."});
  ui.call({"wm", "title", win, "Pobieranie aktualizacji"});
  ui.call({"wm", "resizable", win, 0, 0});
  const std::string head = "Pobieranie wersji " + ver + "…";
  ui.call({"ttk::label", win + ".head", "-text", head, "-padding", Obj::list({12, 10, 12, 4})});
  // The head line is no wider than the bar with its padding, whatever characters the version has; the
  // label adds its own padding and the theme's border to its text.
  const tk::FontMeasure measure(ui, "TkDefaultFont");
  const int around = ui.call({"winfo", "reqwidth", win + ".head"}).to_int() - measure.width(head);
  ui.call({win + ".head", "configure", "-text",
           cut_to_fit(head, kBarLength + 2 * kBarPadX - around,
                      [&](std::string_view text) { return measure.width(text); })});
  ui.call({"pack", win + ".head", "-anchor", "w"});
  ui.call({"ttk::progressbar", win + ".bar", "-length", kBarLength, "-mode", "determinate", "-maximum", 100});
  ui.call({"pack", win + ".bar", "-padx", kBarPadX, "-pady", 4});
  ui.call({"ttk::label", win + ".lbl", "-text", "Łączenie z serwerem…", "-padding", Obj::list({12, 0, 12, 6})});
  ui.call({"pack", win + ".lbl", "-anchor", "w"});

  // The flag is set here, on the event loop, and read by the worker before each block and during every
  // wait for the server, and by the loop when a failure is handled.
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  auto ask_cancel = [cancel] { cancel->store(true); };
  button(ui, win + ".cancel", "Anuluj", ask_cancel);
  ui.call({"pack", win + ".cancel", "-pady", Obj::list({0, 10})});
  ui.call({"wm", "protocol", win, "WM_DELETE_WINDOW", ui.callback(ask_cancel)});
  ui.call({"update", "idletasks"});
  grab_when_mapped(ui, win);

  // From here the report of the download, failure included, ends it.
  set_running(Check::download);
  try {
    tk::start_worker([this, win, info, cancel, limits = download_limits()] {
      std::filesystem::path dir;
      // The folder goes with a failed download; it holds nothing then, and remove leaves a folder that
      // does hold something.
      auto remove_dir = [&dir] {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove(dir, ec);
      };
      try {
        // A private folder of its own for each download, so that nothing prepared in the shared temporary
        // folder can stand at the installer's name.
        dir = updater::make_download_dir();
        const std::filesystem::path dest = dir / updater::installer_file_name(info.version);
        // A window closed during the download takes its folder with it (the partial file goes in any case).
        const PendingFile pending_dir(dir);
        updater::DownloadResult res = updater::download(
            info.url, dest, info.sha256,
            [this, win](std::uint64_t got, std::optional<std::uint64_t> total) {
              tk::post([this, win, got, total] { paint(ui, win, got, total); });
            },
            [cancel] { return cancel->load(); }, {}, limits.timeout, updater::DOWNLOAD_CHUNK, limits.max_bytes);
        tk::post([this, win, res, info] { _install_downloaded(win, res, info); });
      } catch (...) {
        remove_dir();
        // A failure seen after a cancel request is a cancellation, whatever its cause.
        tk::post([this, win, err = failure_message(std::current_exception()), cancel] {
          _download_failed(win, err, cancel->load());
        });
      }
    });
  } catch (...) {
    // No thread to download on: the download failed before it began.
    _download_failed(win, failure_message(std::current_exception()), false);
  }
}

void UpdateFlow::_download_failed(const std::string& win, const std::string& err, bool cancelled) {
  const DownloadEnd end(*this);
  close_window(ui, win);
  if (cancelled) {
    callbacks.status("Pobieranie aktualizacji anulowane.");
    return;
  }
  callbacks.status("Nie udało się pobrać aktualizacji.");
  if (ask_yes_no(ui, "Aktualizacja", download_failed_question(err), "warning")) open_download_page();
}

void UpdateFlow::_install_downloaded(const std::string& win, const updater::DownloadResult& res,
                                     const updater::UpdateInfo& info) {
  const DownloadEnd end(*this);
  close_window(ui, win);
  const std::string ver = shown_version(info.version);
  // The installer is a Windows program, never run here nor handed to xdg-open: it stays in its file,
  // which the status line and the box name, and the program stays open.
  callbacks.status(installer_kept_status(res.path));
  if (!res.verified) {
    warn(ui, "Aktualizacja", "UWAGA: serwer nie podał sumy kontrolnej — pliku nie zweryfikowano.");
    return;
  }
  message_box(ui, "info", "ok", "Aktualizacja", installer_ready_text(ver, res.path));
}

}  // namespace terravid::app
