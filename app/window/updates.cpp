// The update checks: the manual one behind "Sprawdź aktualizacje" and the silent one at start-up. The
// manifest is read on a worker; only the result comes back to the event loop.
#include "app/logic/updates.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/logic/start_program.hpp"
#include "app/logic/texts.hpp"
#include "app/tk/post.hpp"
#include "app/window/message_box.hpp"
#include "app/window/update_flow.hpp"
#include "updater/https.hpp"
#include "updater/manifest.hpp"

namespace terravid::app {

void UpdateFlow::prepare_network() { updater::global_init(); }

UpdateFlow::UpdateFlow(const tk::Interp& ui, const Program& prog, Callbacks callbacks)
    : ui(ui), prog(prog), callbacks_(std::move(callbacks)) {}

void UpdateFlow::check_updates() {
  if (_check == Check::manual || _check == Check::offer) return;
  callbacks_.status("Sprawdzanie aktualizacji…");
  // The silent check's reading goes on and reports as this check would.
  const bool reading = _check == Check::silent;
  _check = Check::manual;
  if (reading) return;
  try {
    tk::start_worker([this, version = prog.APP_VERSION] {
      updater::CheckResult result = updater::check_status(version);
      tk::post([this, result] { _check_done(result, {}); });
    });
  } catch (...) {
    // No thread to check on: reported as a check that failed.
    _check_done(updater::CheckResult{"error", std::nullopt}, {});
  }
}

void UpdateFlow::_check_done(const updater::CheckResult& result, const std::string& skip) {
  if (_check == Check::manual) {
    _show_update_result(result);
    _check = Check::none;
    return;
  }
  _check = Check::none;
  if (std::optional<updater::UpdateInfo> offer = silent_offer(result, skip)) _offer_update(*offer);
}

void UpdateFlow::_show_update_result(const updater::CheckResult& result) {
  if (result.status == "update" && result.info) {
    const updater::UpdateInfo& info = *result.info;
    callbacks_.status("Dostępna aktualizacja " + shown_version(info.version));
    if (ask_yes_no(ui, "Aktualizacja dostępna", update_question(info, prog.APP_VERSION))) {
      _download_and_install(info);
    } else {
      _open_download_page();
    }
  } else if (result.status == "current") {
    callbacks_.status("Masz najnowszą wersję.");
    message_box(ui, "info", "ok", "Aktualizacje", "Masz najnowszą wersję (" + prog.APP_VERSION + ").");
  } else {
    callbacks_.status("Nie udało się sprawdzić aktualizacji.");
    warn(ui, "Aktualizacje",
         "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.");
  }
}

void UpdateFlow::_maybe_autocheck_updates() {
  if (!callbacks_.auto_check() || _check != Check::none) return;
  _check = Check::silent;
  // The worker gets the silenced version as it is now; the loop decides whether to offer, since a
  // press of the button may have turned this check into one that reports.
  try {
    tk::start_worker([this, version = prog.APP_VERSION, skip = _skip_version] {
      updater::CheckResult result = updater::check_status(version);
      tk::post([this, result, skip] { _check_done(result, skip); });
    });
  } catch (...) {
    // The silent check stays silent when it cannot run.
    _check = Check::none;
  }
}

std::string UpdateFlow::_update_host() const { return url_host(updater::MANIFEST_URL()); }

void UpdateFlow::_open_download_page() {
  try {
    start_program({"xdg-open", updater::DOWNLOAD_PAGE_URL()});
  } catch (...) {
    // Whether the browser opens is not reported.
  }
}

}  // namespace terravid::app
