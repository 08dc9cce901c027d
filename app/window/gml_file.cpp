// Loading and detaching a register file, and what it shows in the warning bar.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/logic/gml_texts.hpp"
#include "app/window/app.hpp"
#include "app/window/message_box.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/checks/checks.hpp"
#include "terravid/register/license.hpp"
#include "terravid/register/reader.hpp"

namespace terravid::app {

using tk::Obj;

void App::open_gml() {
  const Obj types = Obj::list({Obj::list({"GML", "*.gml *.xml"}), Obj::list({"Wszystkie", "*.*"})});
  const std::string path =
      ui.call({"tk_getOpenFile", "-parent", ".", "-title", "Wybierz plik GML", "-filetypes", types}).str();
  // Tk returns an empty string when the dialog is cancelled, so the loaded file and the status
  // stay as they are.
  if (path.empty()) return;
  load_gml(path);
}

// Parsing and checking work on locals, and the session is replaced only after both succeed; a
// failure in either leaves the old file, list and preview untouched.
bool App::load_gml(const std::filesystem::path& path) {
  set_status("Wczytywanie…");
  // Parsing blocks the event loop, so the new status has to be drawn now or it would not show
  // until the load is over.
  ui.eval("update idletasks");

  // Inside a catch block: the box of the failure being handled, with what was being done to which file
  // and why, then the status.
  auto fail = [&](std::string_view operation) {
    const std::exception_ptr failure = std::current_exception();
    const std::string detail =
        failure_chain(failure, {"operacja: " + std::string(operation), "plik: " + quoted(path.string())});
    message_box(ui, "error", "ok", "Błąd", load_error_text(failure_message(failure), detail));
    set_status("Błąd.");
    return false;
  };
  Register reg;
  try {
    reg = parse(path);
  } catch (...) {
    return fail("odczyt rejestru z pliku GML");
  }
  // Optional, so that the set can be built inside the try block and still outlive it.
  std::optional<ProblemSet> new_problem;
  try {
    new_problem.emplace(check(reg.dzialki));
  } catch (...) {
    return fail("kontrola danych działek");
  }

  // From here on `reg` is moved from; the lines below read the register through the session.
  session.load(path, std::move(reg), std::move(*new_problem));
  const RegisterMeta& meta = *session.meta();
  const std::vector<Parcel>& dzialki = *session.dzialki();

  // Only empty fields are filled: text the user typed, or a value left from an earlier file, wins
  // over this file's.
  form.fill_if_empty(&HeaderForm::licencja, read_license(path));
  form.fill_if_empty(&HeaderForm::woj, meta.woj);

  ui.call({lbl_file, "configure", "-text", file_label_text(path.filename().string(), dzialki.size(), meta.jrg.size())});
  _show_data_warnings();
  // Runs after the session has the new parcels and before the first shown row is asked for.
  list.refresh_tree();

  if (const std::optional<std::string> first = list.first_shown_row()) {
    preview._schedule_preview(*first);
  } else {
    // The preview of the previous file would show a parcel that is no longer loaded.
    preview.forget_row();
  }

  // Counts parcels, not problems: one parcel with three problems adds 1.
  std::size_t flagged = 0;
  for (const Parcel& d : dzialki) flagged += session.problem()->contains(d) ? 1 : 0;
  set_status(load_status_text(dzialki.size(), flagged));
  return true;
}

// The session is emptied first, so the list is rebuilt from no parcels. The header form keeps its
// values.
void App::clear_gml() {
  session.clear();
  ui.call({lbl_file, "configure", "-text", "(brak pliku)"});
  warnings.hide();
  list.refresh_tree();
  preview.forget_row();
  set_status("Odłączono plik GML — lista wyczyszczona.");
}

void App::_show_data_warnings() {
  const RegisterMeta& meta = *session.meta();
  if (meta.warnings.empty()) {
    warnings.hide();
    return;
  }
  // The flag is true only when `audyt` has entries, the same list save_feedback_report builds its
  // report from.
  warnings.show(warning_bar_text(meta.warnings), !meta.audyt.empty());
}

}  // namespace terravid::app
