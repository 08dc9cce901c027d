#pragma once
// The warning bar of the main window and the report button under it, both shown only while the loaded
// file has warnings. The bar shows a few lines of the warnings and scrolls the rest, always by whole
// lines, so that any number of warnings leaves the rest of the window its room. Event-loop thread only.
#include <functional>
#include <string>

#include "app/tk/interp.hpp"

namespace terravid::app {

class WarningBar {
 public:
  struct Callbacks {
    std::function<void()> report;  // the report button "Zapisz raport zgłoszeniowy (dla autora)"
  };

  WarningBar(const tk::Interp& ui, Callbacks callbacks);
  WarningBar(const WarningBar&) = delete;
  WarningBar& operator=(const WarningBar&) = delete;

  // Makes the bar ".warnbar" and the report button ".feedback", neither shown. `after` is the region
  // after which the bar is packed when shown, so that the regions packed before it keep their room first.
  void build(const std::string& after);
  // Shows `text` in the bar from its first line, and under it the report button when `report` holds.
  void show(const std::string& text, bool report);
  // Hides the bar and the report button.
  void hide();
  // The most height that the bar and the report button take when shown.
  int max_height() const;

 private:
  // The view's most height: a few lines, the rest scrolls.
  int view_max_height() const;
  // The label's padding above its first line.
  int padding() const;
  void schedule_fit();
  // Fits the view to the label's wrapped text: whole, or a few lines with the scroll bar.
  void fit();

  const tk::Interp& ui;
  std::string packed_after;  // the region the bar follows in packing order
  Callbacks callbacks;
  std::string warn_box = ".warnbar";        // the bar: the view of lbl_dane and its scroll bar
  std::string warn_view = ".warnbar.view";  // a canvas showing a few lines of lbl_dane
  std::string lbl_dane = ".warnbar.view.dane";
  std::string btn_feedback = ".feedback";
  bool fit_pending = false;
};

}  // namespace terravid::app
