// The data-licence document.
#include <string>

#include "app/logic/licence.hpp"
#include "app/window/app.hpp"
#include "app/window/message_box.hpp"

namespace terravid::app {

void App::open_odt() {
  const tk::Obj types = tk::Obj::list({tk::Obj::list({"ODT", "*.odt"}), tk::Obj::list({"Wszystkie", "*.*"})});
  const std::string path =
      ui.call({"tk_getOpenFile", "-parent", ".", "-title", "Wybierz licencję (.odt)", "-filetypes", types}).str();
  if (path.empty()) return;
  const DataLicenceInfo info = read_license_odt(path);
  HeaderForm filled = form.values();
  const std::string report = apply_licence(info, filled, lic_date);
  // Only the fields that the document filled are written back.
  form.write_changed(filled);
  message_box(ui, "info", "ok", "Licencja wczytana", report);
}

}  // namespace terravid::app
