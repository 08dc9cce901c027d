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
  callbacks_.status("Sprawdzanie aktualizacji…");
  tk::start_worker([this, version = prog.APP_VERSION] {
    updater::CheckResult result = updater::check_status(version);
    tk::post([this, result] { _show_update_result(result); });
  });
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
  if (!callbacks_.auto_check()) return;
  // The worker gets the silenced version as it is now and hands back an offer or nothing.
  tk::start_worker([this, version = prog.APP_VERSION, skip = _skip_version] {
    std::optional<updater::UpdateInfo> offer = silent_offer(updater::check_status(version), skip);
    if (offer) tk::post([this, info = *offer] { _offer_update(info); });
  });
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
