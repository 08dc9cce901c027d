// The list exports: the XLSX workbook and the CSV set of the ticked (or all) parcels, written on the
// event loop.
#include "app/logic/list_export.hpp"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "app/window/app.hpp"
#include "app/window/message_box.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/exports/export_csv.hpp"
#include "terravid/exports/export_xlsx.hpp"

namespace terravid::app {

namespace fs = std::filesystem;
using tk::Obj;

namespace {

// Takes an exception_ptr so that the catch-all handlers can pass on a failure of any type, which
// failure_message turns into the text shown.
void export_failed(const tk::Interp& ui, const std::exception_ptr& failure) {
  message_box(ui, "error", "ok", "Błąd eksportu", failure_message(failure));
}

// Returns the chosen path, or an empty string when the user cancels. `ext` must carry its dot:
// ".csv" serves as the default extension and makes the pattern "*.csv".
std::string save_dialog(const tk::Interp& ui, const char* type, const char* ext, const char* initial) {
  return ui
      .call({"tk_getSaveFile", "-defaultextension", ext, "-filetypes",
             Obj::list({Obj::list({type, std::string("*") + ext})}), "-initialfile", initial})
      .str();
}

}  // namespace

void App::export_list() {
  if (!has_file_or_warn()) return;
  const ParcelChoice choice = ParcelChoice::ticked_or_all(session.dzialki(), session.ticked_positions());
  const std::string path = save_dialog(ui, "Excel", ".xlsx", "lista_dzialek.xlsx");
  if (path.empty()) return;
  try {
    // Lends parcels() a buffer that stays alive until export_xlsx returns.
    std::vector<Parcel> storage;
    export_xlsx(choice.parcels(storage), *session.meta(), *session.problem(), fs::path(path), _ctx());
  } catch (...) {
    export_failed(ui, std::current_exception());
    return;
  }
  set_status(xlsx_done_status(path, choice.size()));
  if (!ask_yes_no(ui, "Gotowe", xlsx_done_question(path, choice.size()))) return;
  // The workbook is already written here, so an Error from opening it is dropped; exceptions of
  // other types still leave the method.
  try {
    _open_file(path);
  } catch (const Error&) {
  }
}

void App::export_list_csv() {
  if (!has_file_or_warn()) return;
  const ParcelChoice choice = ParcelChoice::ticked_or_all(session.dzialki(), session.ticked_positions());
  const std::string path = save_dialog(ui, "CSV", ".csv", "wykaz.csv");
  if (path.empty()) return;
  // Declared outside the try block because the status, the question and the folder to open need it
  // after the export.
  std::vector<fs::path> written;
  try {
    // The dialog asked about the name it shows, which is never written; the five files beside it would
    // be replaced without a word.
    const std::vector<fs::path> existing = existing_files(csv_paths(fs::path(path)));
    // A refusal returns before export_csv runs, so nothing is written and the status line keeps
    // its text.
    if (!existing.empty() && !ask_yes_no(ui, "Eksport CSV", csv_replace_question(existing), "warning")) return;
    std::vector<Parcel> storage;
    written = export_csv(choice.parcels(storage), *session.meta(), *session.problem(), fs::path(path), _ctx());
  } catch (...) {
    export_failed(ui, std::current_exception());
    return;
  }
  set_status(csv_done_status(choice.size(), written.size()));
  if (!ask_yes_no(ui, "Gotowe", csv_done_question(choice.size(), written))) return;
  try {
    // Opens the folder rather than a file: "/a/wykaz.csv" gives "/a". The chosen path stands in
    // when the list is empty, where front() would be undefined.
    _open_file(written.empty() ? fs::path(path).parent_path().string() : written.front().parent_path().string());
  } catch (const Error&) {
  }
}

}  // namespace terravid::app
