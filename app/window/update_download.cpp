// The installer download under a modal progress window, its report, and the confirmation that follows a
// verified download. The worker touches no widget: progress, result and failure are posted to the loop.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/logic/updates.hpp"
#include "app/tk/font.hpp"
#include "app/tk/post.hpp"
#include "app/window/message_box.hpp"
#include "app/window/update_flow.hpp"
#include "app/window/widgets.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/failure.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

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

void UpdateFlow::_download_and_install(const updater::UpdateInfo& info) {
  const std::string url = info.url;
  const std::string ver = shown_version(info.version);
  if (url.empty()) {
    warn(ui, "Aktualizacja", "Manifest nie zawiera adresu pobierania.");
    return;
  }

  const std::string win = ".update_download" + std::to_string(++_download_seq);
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
           cut_to_width(head, kBarLength + 2 * kBarPadX - around,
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
      } catch (const updater::DownloadError& e) {
        remove_dir();
        // A failure seen after a cancel request is a cancellation, whatever its cause.
        tk::post([this, win, err = std::string(e.what()), cancel] { _download_failed(win, err, cancel->load()); });
      } catch (...) {
        remove_dir();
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
  close_window(ui, win);
  if (cancelled) {
    callbacks_.status("Pobieranie aktualizacji anulowane.");
    return;
  }
  callbacks_.status("Nie udało się pobrać aktualizacji.");
  if (ask_yes_no(ui, "Aktualizacja", download_failed_question(err), "warning")) _open_download_page();
}

void UpdateFlow::_install_downloaded(const std::string& win, const updater::DownloadResult& res,
                                     const updater::UpdateInfo& info) {
  close_window(ui, win);
  const std::string ver = shown_version(info.version);
  // A file compared with nothing is never started.
  if (!res.verified) {
    callbacks_.status(installer_kept_status(res.path));
    warn(ui, "Aktualizacja", "UWAGA: serwer nie podał sumy kontrolnej — pliku nie zweryfikowano.");
    return;
  }
  if (message_box(ui, "question", "okcancel", "Zainstalować aktualizację?", install_question(ver, res.path)) != "ok") {
    callbacks_.status(installer_kept_status(res.path));
    return;
  }
  // The installer is a Windows program: it is neither run nor handed to xdg-open here. The file stays and
  // the program stays open.
  message_box(ui, "error", "ok", "Aktualizacja", install_failed_text(INSTALLER_NOT_STARTED, res.path));
}

}  // namespace terravid::app
