// The PDF and split requests: checks and dialogs on the event loop, the core's work on a worker of its
// own with every input captured first, the outcome posted back.
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/tk/post.hpp"
#include "app/window/app.hpp"
#include "app/window/message_box.hpp"
#include "render_official/fonts.hpp"
#include "terravid/base/failure.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid::app {

namespace fs = std::filesystem;
using tk::Obj;

namespace {

// Runs `fn` once no modal dialog holds the grab: a completion that arrives while a message box or a
// file dialog is open waits for it to close, so that two boxes never share Tk's one message-box window.
void when_no_dialog(const tk::Interp& ui, std::function<void()> fn) {
  if (ui.call({"grab", "current"}).str().empty()) {
    fn();
    return;
  }
  tk::after(100, [&ui, fn = std::move(fn)]() mutable { when_no_dialog(ui, std::move(fn)); });
}

std::string parcel_count_line(std::size_t n) { return "działek: " + std::to_string(n); }

}  // namespace

void App::post_failure(const std::exception_ptr& failure, const std::vector<std::string>& where,
                       std::function<void()> before) {
  const std::string text = generation_error_text(failure_message(failure), failure_chain(failure, where));
  tk::post([this, text, before = std::move(before)] {
    if (before) before();
    when_no_dialog(ui, [this, text] { message_box(ui, "error", "ok", "Błąd generowania", text); });
  });
  tk::post([this] { set_status("Błąd."); });
}

bool App::has_file_or_warn() {
  if (!session.empty()) return true;
  warn(ui, "Brak danych", "Najpierw wczytaj plik GML.");
  return false;
}

void App::generate(bool all_rows) {
  if (!has_file_or_warn()) return;
  ParcelChoice choice = all_rows ? ParcelChoice(session.dzialki(), std::nullopt)
                                 : ParcelChoice(session.dzialki(), session.ticked_positions());
  if (choice.empty()) {
    warn(ui, "Brak zaznaczenia", "Zaznacz przynajmniej jedną działkę.");
    return;
  }
  const std::string out = ui.call({"tk_getSaveFile", "-defaultextension", ".pdf", "-filetypes",
                                   Obj::list({Obj::list({"PDF", "*.pdf"})}), "-initialfile", "wykaz.pdf"})
                              .str();
  if (out.empty()) return;
  _save_cfg();
  set_status("Generowanie PDF…");
  ui.eval("update idletasks");

  const std::shared_ptr<const RegisterMeta> m = session.meta();
  const std::shared_ptr<const ProblemSet> p = session.problem();
  const RenderContext ctx = _ctx();
  std::vector<std::string> steps = {"operacja: generowanie wykazu PDF", "plik: " + quoted(out),
                                    parcel_count_line(choice.size())};
  tk::start_request(
      [this, choice, m, p, ctx, out, steps] {
        try {
          // The text engine of this thread first, before the request opens any file.
          prepare_extract_fonts();
          std::vector<Parcel> storage;
          build_official(choice.parcels(storage), *m, fs::path(out), ctx, *p);
        } catch (...) {
          post_failure(std::current_exception(), steps);
          return;
        }
        tk::post([this, out, n = choice.size()] { _done(out, n); });
      },
      // No thread to be had: reported as the request's failure.
      [this, steps](const std::exception_ptr& failure) { post_failure(failure, steps); });
}

void App::generate_split(const std::string& mode_text) {
  if (!has_file_or_warn()) return;
  ParcelChoice choice = ParcelChoice::ticked_or_all(session.dzialki(), session.ticked_positions());
  const SplitMode mode = split_mode(mode_text);
  const std::string outdir = ui.call({"tk_chooseDirectory", "-title", split_dialog_title(mode)}).str();
  if (outdir.empty()) return;
  const bool zip = actions.zip();
  if (zip) {
    // A drive's root has no name for the archive beside it.
    try {
      split_zip_path(outdir);
    } catch (const Error& e) {
      warn(ui, "Nieodpowiedni katalog", e.what());
      return;
    }
  }
  if (split_folders.busy(outdir)) {
    warn(ui, "Katalog zajęty", split_folder_busy_text(outdir));
    return;
  }
  _save_cfg();
  set_status(split_start_status(mode));
  ui.eval("update idletasks");

  const fs::path key = split_folders.claim(outdir);
  const std::shared_ptr<const RegisterMeta> m = session.meta();
  const std::shared_ptr<const ProblemSet> p = session.problem();
  const RenderContext ctx = _ctx();
  std::vector<std::string> steps = {"operacja: " + split_operation_text(mode), "katalog: " + quoted(outdir),
                                    std::string("ZIP: ") + (zip ? "tak" : "nie"), parcel_count_line(choice.size())};
  tk::start_request(
      [this, choice, m, p, ctx, outdir, mode, zip, key, steps] {
        std::size_t written = 0;
        try {
          prepare_extract_fonts();
          std::vector<Parcel> storage;
          const SplitProgress prog = [this](int i, int n) {
            tk::post([this, i, n] { set_status(split_progress_status(i, n)); });
          };
          written = build_split(choice.parcels(storage), *m, fs::path(outdir), ctx, *p, mode, zip, prog).size();
        } catch (...) {
          post_failure(std::current_exception(), steps, [this, key] { split_folders.release(key); });
          return;
        }
        tk::post([this, outdir, written, zip, key] {
          split_folders.release(key);
          _done_split(outdir, written, zip);
        });
      },
      // No thread to be had: reported as the request's failure, and the folder is free again.
      [this, key, steps](const std::exception_ptr& failure) {
        post_failure(failure, steps, [this, key] { split_folders.release(key); });
      });
}

void App::_done(const std::string& out, std::size_t n) {
  set_status(pdf_done_status(out, n));
  when_no_dialog(ui, [this, out, n] {
    if (!ask_yes_no(ui, "Gotowe", pdf_done_question(n))) return;
    try {
      _open_file(out);
    } catch (const Error&) {
      // Nothing can open it: the file stays where it was written.
    }
  });
}

void App::_done_split(const std::string& outdir, std::size_t n, bool made_zip) {
  set_status(split_done_status(outdir, n, made_zip));
  when_no_dialog(ui, [this, outdir, n, made_zip] {
    if (!ask_yes_no(ui, "Gotowe", split_done_question(outdir, n, made_zip))) return;
    try {
      _open_file(outdir);
    } catch (const Error&) {
    }
  });
}

}  // namespace terravid::app
