// The feedback report dialog: the report of the fields that the reader does not take, previewed in a
// modal dialog and saved as a text file.
#include "terravid/checks/feedback.hpp"

#include <exception>
#include <optional>
#include <string>

#include "app/logic/gml_texts.hpp"
#include "app/window/app.hpp"
#include "app/window/message_box.hpp"
#include "terravid/base/atomic_file.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/text.hpp"
#include "validate_gml/schema_hint.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

constexpr const char* kPreview = ".feedback_preview";

// The EGiB schema named in the head of the loaded file; none when nothing is loaded or the file cannot
// be read any more.
std::optional<std::string> schema_of(const std::optional<std::filesystem::path>& gml) {
  if (!gml) return std::nullopt;
  return egib_schema_name(*gml);
}

}  // namespace

void App::save_feedback_report() {
  const RegisterMeta& meta = *session.meta();
  if (meta.audyt.empty()) {
    message_box(ui, "info", "ok", "Brak zgłoszeń",
                "Aplikacja obsługuje wszystkie pola z tego pliku — nie ma czego zgłaszać.");
    return;
  }
  const std::string report = build_feedback_report(meta, prog.APP_VERSION, schema_of(session.gml_path()).value_or(""));
  if (!_preview_feedback(report)) return;

  const std::string path =
      ui.call({"tk_getSaveFile", "-parent", ".", "-filetypes", Obj::list({Obj::list({"Tekst", "*.txt"})}),
               "-defaultextension", ".txt", "-initialfile", "zgloszenie_pola_egib.txt"})
          .str();
  if (path.empty()) return;
  // UTF-8 without a byte-order mark; line feeds stay line feeds on this system.
  try {
    AtomicOutput out{std::filesystem::path(path)};
    out.write(report);
    out.commit();
  } catch (...) {
    message_box(ui, "error", "ok", "Błąd zapisu", failure_message(std::current_exception()));
    return;
  }
  set_status("Zapisano raport zgłoszeniowy -> " + std::filesystem::path(path).filename().string());
  if (!ask_yes_no(ui, "Gotowe", "Zapisano raport:\n" + path + "\n\nWyślij go mailem do autora. Otworzyć plik?")) return;
  try {
    _open_file(path);
  } catch (...) {
    // A file that cannot be opened ends the request silently; the report is saved.
  }
}

bool App::_preview_feedback(const std::string& report) {
  const std::string top = kPreview;
  if (ui.call({"winfo", "exists", top}).to_bool()) ui.call({"destroy", top});
  bool confirmed = false;
  ui.call({"toplevel", top});
  ui.call({"wm", "title", top, "Podgląd raportu zgłoszeniowego"});
  ui.call({"wm", "transient", top, "."});
  const char* info =
      "Ten plik NIE zawiera danych osobowych ani wartości z GML — tylko nazwy pól\ni liczniki. Sprawdź treść "
      "i zapisz, aby wysłać autorowi mailem:";
  ui.call({"ttk::label", top + ".info", "-justify", "left", "-anchor", "w", "-text", info});
  ui.call({"pack", top + ".info", "-anchor", "w", "-fill", "x", "-padx", 10, "-pady", 8});
  const std::string text = top + ".text";
  ui.call({"text", text, "-width", 84, "-height", 18, "-wrap", "word"});
  ui.call({"pack", text, "-fill", "both", "-expand", 1, "-padx", 10});
  ui.call({text, "insert", "1.0", report});
  ui.call({text, "configure", "-state", "disabled"});
  const std::string buttons = top + ".buttons";
  ui.call({"ttk::frame", buttons});
  ui.call({"pack", buttons, "-fill", "x", "-pady", 8});
  const Obj ok = ui.callback([&confirmed, this, top] {
    confirmed = true;
    ui.call({"destroy", top});
  });
  const Obj cancel = ui.callback([this, top] { ui.call({"destroy", top}); });
  ui.call({"ttk::button", buttons + ".save", "-text", "Zapisz…", "-command", ok});
  ui.call({"pack", buttons + ".save", "-side", "right", "-padx", 10});
  ui.call({"ttk::button", buttons + ".cancel", "-text", "Anuluj", "-command", cancel});
  ui.call({"pack", buttons + ".cancel", "-side", "right"});
  // The grab needs a window on the screen.
  ui.call({"tkwait", "visibility", top});
  ui.call({"grab", "set", top});
  ui.call({"tkwait", "window", top});
  ui.delete_command(ok);
  ui.delete_command(cancel);
  return confirmed;
}

}  // namespace terravid::app
