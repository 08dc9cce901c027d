// The parcel list's content, ticking, sorting, filtering and row highlight. Its widgets and styles are
// made with the main window.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "app/window/app.hpp"

namespace terravid::app {

struct ParcelListState {
  const std::vector<Parcel>* source = nullptr;  // the model the rows were made for
  std::vector<std::string> shown;                // row ids in display order
};

void App::refresh_tree() {
  if (!_list) _list = std::make_shared<ParcelListState>();
  _hover_iid.reset();
  _base_tag.clear();
  _autosize_columns();
  _update_sel_header();
  _update_count();
  _redraw_maps();
}

std::vector<std::string> App::shown_rows() const { return _list ? _list->shown : std::vector<std::string>(); }

std::vector<std::size_t> App::ticked_positions() const {
  std::vector<std::size_t> out;
  out.reserve(selected.size());
  for (const std::string& iid : selected) {
    std::size_t pos = 0;
    auto [end, ec] = std::from_chars(iid.data(), iid.data() + iid.size(), pos);
    if (ec == std::errc() && end == iid.data() + iid.size() && pos < dzialki->size()) out.push_back(pos);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string App::_owner_summary(const Parcel& /*d*/) const { return {}; }

void App::sort_by(const std::string& /*col*/) {}

void App::toggle_all_visible() {}

void App::select_all(bool /*on*/) {}

void App::on_click(int /*x*/, int /*y*/) {}

void App::on_motion(int /*x*/, int /*y*/) {}

void App::on_leave() {}

void App::_autosize_columns() {}

void App::_update_sel_header() {}

void App::_update_count() {}

}  // namespace terravid::app
