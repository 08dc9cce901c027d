#pragma once
// The action bar of the main window: the PDF, split, export and update controls in groups that flow
// onto further rows where the window is too narrow for one, and the status line under them. It says
// which control was pressed; the requests themselves are the application's. Event-loop thread only.
#include <functional>
#include <string>
#include <vector>

#include "app/tk/interp.hpp"

namespace terravid::app {

class ActionBar {
 public:
  struct Callbacks {
    std::function<void(bool all_rows)> generate;                  // "Generuj PDF (zaznaczone)", "(wszystkie)"
    std::function<void(const std::string& mode)> generate_split;  // "Split: …", with "jrg" or "dzialka"
    std::function<void()> export_list;                            // "Eksportuj listę (XLSX)"
    std::function<void()> export_list_csv;                        // "Eksportuj (CSV)"
    std::function<void()> check_updates;                          // "Sprawdź aktualizacje"
    std::function<void()> auto_check_toggled;                     // the box "przy starcie" changed
  };

  ActionBar(const tk::Interp& ui, Callbacks callbacks);
  ActionBar(const ActionBar&) = delete;
  ActionBar& operator=(const ActionBar&) = delete;

  // The bar as the frame `path`: its controls with their tooltips, the status line "Gotowe." and the
  // flow of its groups at every change of its width. The box "przy starcie" shows `autoupdate`; the
  // tooltip of "Sprawdź aktualizacje" names the server `update_host`.
  void build(const std::string& path, const tk::Var& autoupdate, const std::string& update_host);
  // Shows `text` in the status line, cut to one line that fits any screen and, with "…", to the line's
  // width.
  void set_status(const std::string& text);
  // Whether "spakuj do ZIP" is ticked.
  bool zip() const;
  // The narrowest the bar may be: its widest group alone on a row, with the bar's padding.
  int min_width() const;
  // The bar's height at the width `width`: its rows of groups and the status line.
  int height(int width) const;

 private:
  // A control with the blanks left and right of it.
  struct Control {
    std::string path;
    int pad_left = 0;
    int pad_right = 0;
  };
  // A group, kept on one row, after a separator where it follows another on its row.
  struct Group {
    std::string separator;
    std::vector<Control> controls;
  };

  // Shows the status text, cut with "…" to the line's width where it is wider; unless `always`, only
  // when that differs from what the line shows.
  void show_status(bool always);
  // Spreads the groups over as many rows as the width `width` needs.
  void flow(int width);
  // The frame of the row `row` that groups flow into.
  std::string row_frame(int row) const;
  std::vector<int> group_widths() const;
  int gap() const;  // a separator with its blanks

  const tk::Interp& ui;
  Callbacks callbacks;
  tk::Var var_zip;
  std::string bar;                       // the frame build was given
  std::string status;                    // the status line in it
  std::string status_text = "Gotowe.";   // the whole status, of which the line shows what fits
  std::string status_shown = "Gotowe.";  // what the line shows of it
  int status_chrome = 0;
  std::vector<Group> groups;
  std::vector<int> rows;  // the row of each group as last packed
};

}  // namespace terravid::app
