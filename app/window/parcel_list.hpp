#pragma once
// The parcel list part of the main window: the selection bar above it, the list of the loaded parcels
// with ticking, sorting, filtering and the row under the pointer. It ticks rows in the session's
// selection and says when it has been rebuilt and which row a click chose. Event-loop thread only.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"
#include "app/window/list_rows.hpp"

namespace terravid::app {

class ParcelList {
 public:
  struct Callbacks {
    std::function<void()> rebuilt;  // after every rebuild, which the maps follow
    // A click ticked or unticked a row (its id), or select all or none changed the visible rows (none).
    std::function<void(std::optional<std::string>)> chosen;
  };

  ParcelList(const tk::Interp& ui, Session& session, Callbacks callbacks);
  ParcelList(const ParcelList&) = delete;
  ParcelList& operator=(const ParcelList&) = delete;

  // The selection bar's controls in the frame `parent`: select all, none, the filter and the counts.
  void build_selection_bar(const std::string& parent);
  // The list with its scroll bars in the frame `parent`: columns, headings, styles, row tags, events.
  void build_list_pane(const std::string& parent);

  // Rebuilds the list from the session under the filter and sort; ends by telling that it did. The rows
  // are made once per loaded model; a rebuild reorders and hides them.
  void refresh_tree();
  // The first row id that the list shows, as of the last rebuild; none when it shows no row.
  std::optional<std::string> first_shown_row() const;

 private:
  // The row ids that the list shows, in display order, as of the last rebuild.
  std::vector<std::string> shown_rows() const;
  void sort_by(const std::string& col);
  void toggle_all_visible();
  void select_all(bool on);
  // The handlers of the list's pointer events, with the pointer in list coordinates.
  void on_click(int x, int y);
  void on_motion(int x, int y);
  void on_leave();
  void _autosize_columns();
  void _update_sel_header();
  void _update_count();

  const tk::Interp& ui;
  Session& session;
  Callbacks callbacks;

  std::string tree;       // in the frame build_list_pane was given
  std::string lbl_count;  // in the frame build_selection_bar was given
  tk::Var var_filter;
  std::vector<std::string> cols;
  std::map<std::string, std::string> heads;
  std::string _cellfont = "TkDefaultFont";
  std::string _headfont = "TkHeadingFont";
  std::optional<std::string> sort_col;
  bool sort_rev = false;
  std::optional<std::string> _hover_iid;
  ListRows list_rows;
};

}  // namespace terravid::app
