#pragma once
// The header form "Dane do nagłówka wykazu" of the main window: eight labelled entries and the eIDAS
// box, each bound to a Tk variable. It only holds the values; the application reads and fills them.
// Event-loop thread only.
#include <functional>
#include <map>
#include <string>

#include "app/logic/app_config.hpp"
#include "app/tk/interp.hpp"

namespace terravid::app {

class HeaderFormView {
 public:
  explicit HeaderFormView(const tk::Interp& ui);
  HeaderFormView(const HeaderFormView&) = delete;
  HeaderFormView& operator=(const HeaderFormView&) = delete;

  // The form as the label frame `path`, its fields empty and the eIDAS box unticked.
  void build(const std::string& path);
  // The values as they stand.
  HeaderForm values() const;
  // Sets every field and the eIDAS box to `form`.
  void set_values(const HeaderForm& form);
  // Writes the fields whose text in `form` differs from the form's own; the others and the box stay.
  void write_changed(const HeaderForm& form);
  // Sets the field `field` to `text` when the field is empty and `text` is not.
  void fill_if_empty(std::string HeaderForm::*field, const std::string& text);
  // The narrowest the form may be: its labels whole, its entries shrunk to a usable width.
  int min_width() const;

 private:
  // The variable of the field `field`.
  const tk::Var& var_of(std::string HeaderForm::*field) const;

  const tk::Interp& ui;
  std::string frame;                                 // the label frame build was given
  std::map<std::string, tk::Var, std::less<>> vars;  // header key -> text variable
  tk::Var var_eidas;
};

}  // namespace terravid::app
