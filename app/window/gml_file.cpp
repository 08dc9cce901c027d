// Loading and detaching a register file, and the warning bar.
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <source_location>
#include <string>
#include <typeinfo>
#include <utility>

#include "app/logic/gml_texts.hpp"
#include "app/window/app.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/checks/checks.hpp"
#include "terravid/register/license.hpp"
#include "terravid/register/reader.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The source file from the repository's root on, without the folders of the machine it was built on.
std::string source_file(const char* file) {
  std::string_view f(file);
  const std::size_t at = f.rfind("/app/");
  return std::string(at == std::string_view::npos ? f : f.substr(at + 1));
}

std::string type_name(const std::type_info& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

// A failed step of a load: the message for the box and the trace below it.
struct LoadFailure {
  std::string message;
  std::string trace;
};

// What the current exception tells: its Polish message (the core's own, else a Polish stand-in, never a
// library's English text) and a trace of the failing operation, its place and the exception's type.
LoadFailure describe_failure(std::string_view operation, const std::filesystem::path& path,
                             const std::source_location& where) {
  LoadFailure f;
  std::string type = "?";
  try {
    throw;
  } catch (const Error& e) {
    f.message = e.what();
    type = type_name(typeid(e));
  } catch (const std::bad_alloc& e) {
    f.message = "Zabrakło pamięci.";
    type = type_name(typeid(e));
  } catch (const std::exception& e) {
    f.message = "Nieoczekiwany błąd programu.";
    type = type_name(typeid(e));
  } catch (...) {
    f.message = "Nieoczekiwany błąd programu.";
  }
  f.trace = "Przebieg:\n  " + std::string(operation) + "(" + quote_path(path) + ")\n  w " +
            source_file(where.file_name()) + ":" + std::to_string(where.line()) + " (" + where.function_name() +
            ")\n  wyjątek: " + type;
  return f;
}

}  // namespace

void App::open_gml() {
  const Obj types = Obj::list({Obj::list({"GML", "*.gml *.xml"}), Obj::list({"Wszystkie", "*.*"})});
  const std::string path =
      ui.call({"tk_getOpenFile", "-parent", ".", "-title", "Wybierz plik GML", "-filetypes", types}).str();
  if (path.empty()) return;
  _load_gml(path);
}

bool App::_load_gml(const std::filesystem::path& path) {
  set_status("Wczytywanie…");
  ui.eval("update idletasks");

  auto fail = [&](const LoadFailure& f) {
    ui.call({"tk_messageBox", "-parent", ".", "-icon", "error", "-type", "ok", "-title", "Błąd", "-message",
             load_error_text(f.message, f.trace)});
    set_status("Błąd.");
    return false;
  };
  Register reg;
  try {
    reg = parse(path);
  } catch (...) {
    return fail(describe_failure("parse", path, std::source_location::current()));
  }
  std::shared_ptr<const ProblemSet> new_problem;
  try {
    new_problem = std::make_shared<const ProblemSet>(check(reg.dzialki));
  } catch (...) {
    return fail(describe_failure("check", path, std::source_location::current()));
  }

  dzialki = std::make_shared<const std::vector<Parcel>>(std::move(reg.dzialki));
  meta = std::make_shared<const RegisterMeta>(std::move(reg.meta));
  problem = std::move(new_problem);
  gml_path = path;

  const std::string code = read_license(path);
  tk::Var& licencja = vars.at("licencja");
  if (!code.empty() && licencja.get().empty()) licencja.set(code);
  tk::Var& woj = vars.at("woj");
  if (!meta->woj.empty() && woj.get().empty()) woj.set(meta->woj);

  selected.clear();
  ++_map_stamp;
  ui.call(
      {lbl_file, "configure", "-text", file_label_text(path.filename().string(), dzialki->size(), meta->jrg.size())});
  _show_data_warnings();
  refresh_tree();

  if (const std::optional<std::string> first = first_shown_row()) {
    _schedule_preview(*first);
  } else {
    // The preview of the previous file would show a parcel that is no longer loaded.
    _preview_iid.reset();
    if (prog.PREVIEW_OK) _show_empty_preview();
  }

  std::size_t flagged = 0;
  for (const Parcel& d : *dzialki) flagged += problem->contains(d) ? 1 : 0;
  set_status(load_status_text(dzialki->size(), flagged));
  return true;
}

void App::clear_gml() {
  dzialki = std::make_shared<const std::vector<Parcel>>();
  meta = std::make_shared<const RegisterMeta>();
  problem = std::make_shared<const ProblemSet>();
  selected.clear();
  gml_path.reset();
  _preview_iid.reset();
  ++_map_stamp;
  ui.call({lbl_file, "configure", "-text", "(brak pliku)"});
  ui.call({"pack", "forget", lbl_dane, btn_feedback});
  refresh_tree();
  if (prog.PREVIEW_OK) _show_empty_preview();
  set_status("Odłączono plik GML — lista wyczyszczona.");
}

void App::_show_data_warnings() {
  if (!meta || meta->warnings.empty()) {
    ui.call({"pack", "forget", lbl_dane, btn_feedback});
    return;
  }
  ui.call({lbl_dane, "configure", "-text", warning_bar_text(meta->warnings)});
  ui.call({"pack", lbl_dane, "-fill", "x", "-after", ".filebar"});
  if (!meta->audyt.empty()) {
    ui.call({"pack", btn_feedback, "-fill", "x", "-after", lbl_dane});
  } else {
    ui.call({"pack", "forget", btn_feedback});
  }
}

}  // namespace terravid::app
