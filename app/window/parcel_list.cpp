// The parcel list's content, ticking, sorting, filtering and row highlight. Its widgets and styles are
// made with the main window.
//
// The rows are inserted once per loaded model, with their row ids as item ids; a rebuild then only
// reorders and hides them (".tree children {} $ids") and changes the tags and tick cells that differ,
// so that the list follows typing in the filter also for large files.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/logic/parcel_rows.hpp"
#include "app/tk/font.hpp"
#include "app/window/app.hpp"

namespace terravid::app {

using tk::Obj;

struct ParcelListState {
  // The model the rows were made for.
  const std::vector<Parcel>* dzialki = nullptr;
  const RegisterMeta* meta = nullptr;
  const ProblemSet* problem = nullptr;

  // Per position in dzialki: the row id as a Tcl object, the filter text, membership in the problem set,
  // the cell widths in TkDefaultFont, the tag the row carries now, its base tag at the last rebuild
  // (none while hidden) and what its tick cell shows now.
  std::vector<Obj> ids;
  FilterTexts blobs;
  std::vector<bool> flagged;
  std::vector<std::array<std::uint16_t, LIST_TEXT_COLUMNS>> widths;
  std::vector<RowTag> tag;
  std::vector<RowTag> base;
  std::vector<bool> tick_cell;

  std::array<int, LIST_TEXT_COLUMNS> heading_widths{};  // in TkHeadingFont
  // Display orders of every row, by sort state, made when first asked for.
  std::map<std::pair<std::optional<std::string>, bool>, std::vector<std::uint32_t>> orders;
  std::vector<std::uint32_t> shown;                 // positions in display order
  std::array<int, LIST_TEXT_COLUMNS> set_widths{};  // widths last given to the columns, 0 before the first
  bool sel_width_set = false;
  bool rows_in_document_order = false;  // just made: every row shows, none is hidden yet
  std::string sel_heading;

  bool made_for(const App& app) const {
    return dzialki == app.dzialki.get() && meta == app.meta.get() && problem == app.problem.get();
  }
};

namespace {

std::optional<std::uint32_t> position_of(std::string_view iid, std::size_t n) {
  std::uint32_t pos = 0;
  auto [end, ec] = std::from_chars(iid.data(), iid.data() + iid.size(), pos);
  if (ec != std::errc() || end != iid.data() + iid.size() || pos >= n) return std::nullopt;
  return pos;
}

// Each ticked position of `selected` as a flag over n positions.
std::vector<bool> ticked_flags(const std::set<std::string>& selected, std::size_t n) {
  std::vector<bool> out(n, false);
  for (const std::string& iid : selected) {
    if (auto pos = position_of(iid, n)) out[*pos] = true;
  }
  return out;
}

// A Tcl object of a cell text. Plain texts (no NUL, nothing beyond the Basic Multilingual Plane) are
// Tcl's own form already and skip the conversion.
Obj cell_obj(const std::string& text) {
  for (char c : text) {
    if (c == '\0' || static_cast<unsigned char>(c) >= 0xF0) return Obj(text);
  }
  return Obj(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

// Cells of one column: texts that repeat (precincts, units, land uses, owners) are measured once and
// share one Tcl object in every row that shows them.
class ColumnCells {
 public:
  ColumnCells(const tk::FontMeasure& font, bool repeats) : font_(font), repeats_(repeats) {}

  std::pair<int, Obj> get(const std::string& text) {
    if (!repeats_) return {font_.width(text), cell_obj(text)};
    auto [it, fresh] = seen_.try_emplace(text);
    if (fresh) it->second = {font_.width(text), cell_obj(text)};
    return it->second;
  }

 private:
  const tk::FontMeasure& font_;
  bool repeats_;
  std::unordered_map<std::string, std::pair<int, Obj>> seen_;
};

// Makes the rows of the loaded model: every earlier row is deleted, every parcel gets its row (in
// document order, shown or not), and the texts the rebuilds use are kept.
void make_rows(const App& app, ParcelListState& st) {
  const tk::Interp& ui = app.ui;
  if (!st.ids.empty()) ui.call({app.tree, "delete", Obj::list(st.ids)});
  st = ParcelListState();

  const std::vector<Parcel>& dzialki = *app.dzialki;
  const std::size_t n = dzialki.size();
  ParcelListState fresh;
  fresh.dzialki = app.dzialki.get();
  fresh.meta = app.meta.get();
  fresh.problem = app.problem.get();
  fresh.ids.reserve(n);
  fresh.blobs.reserve(n, n * 40);
  fresh.flagged.reserve(n);
  fresh.widths.reserve(n);
  fresh.tag.assign(n, RowTag::none);
  fresh.base.assign(n, RowTag::none);
  fresh.tick_cell.assign(n, false);

  tk::FontMeasure cell_font(ui, app._cellfont);
  tk::FontMeasure head_font(ui, app._headfont);
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    fresh.heading_widths[c] = head_font.width(app.heads.at(std::string(LIST_COLUMNS[c + 1])));
  }
  // Numbers and areas are (nearly) all different; the other columns repeat.
  std::vector<ColumnCells> columns;
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    const std::string_view id = LIST_COLUMNS[c + 1];
    columns.emplace_back(cell_font, id != "nr" && id != "pow");
  }

  const Obj tree(app.tree);
  const Obj insert("insert");
  const Obj root("");
  const Obj end("end");
  const Obj id_opt("-id");
  const Obj values_opt("-values");
  const Obj unticked(UNTICKED_CELL);
  std::vector<Obj> values(1 + LIST_TEXT_COLUMNS);
  values[0] = unticked;
  std::vector<Obj> words{tree, insert, root, end, id_opt, Obj(), values_opt, Obj()};
  for (std::size_t i = 0; i < n; ++i) {
    const Parcel& d = dzialki[i];
    const RowCells cells = row_cells(*app.meta, *app.problem, d);
    fresh.ids.emplace_back(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(i)));
    fresh.blobs.add(filter_blob(d, cells.jrg, cells.uzytki, cells.wlad));
    fresh.flagged.push_back(app.problem->contains(d));
    std::array<std::uint16_t, LIST_TEXT_COLUMNS> w{};
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
      auto [width, obj] = columns[c].get(cells[c]);
      w[c] = static_cast<std::uint16_t>(std::min(width, 65535));
      values[c + 1] = std::move(obj);
    }
    fresh.widths.push_back(w);
    words[5] = fresh.ids.back();
    words[7] = Obj::list(values);
    ui.call(words);
  }
  fresh.rows_in_document_order = true;
  st = std::move(fresh);
}

}  // namespace

void App::refresh_tree() {
  if (!_list) _list = std::make_shared<ParcelListState>();
  ParcelListState& st = *_list;
  if (!st.made_for(*this)) make_rows(*this, st);
  const std::size_t n = st.ids.size();

  const std::string filter = filter_text(var_filter.get());
  auto key = std::make_pair(sort_col, sort_rev);
  auto found = st.orders.find(key);
  if (found == st.orders.end()) found = st.orders.emplace(key, list_order(*dzialki, *meta, sort_col, sort_rev)).first;
  std::vector<std::uint32_t> shown = filter_rows(found->second, st.blobs, filter);

  // Rows just made stand in document order with none hidden: only another order needs the call.
  const bool in_document_order = shown.size() == n && std::is_sorted(shown.begin(), shown.end());
  if (st.rows_in_document_order ? !in_document_order : shown != st.shown) {
    std::vector<Obj> ids;
    ids.reserve(shown.size());
    for (std::uint32_t i : shown) ids.push_back(st.ids[i]);
    ui.call({tree, "children", "", Obj::list(ids)});
  }

  // Tags and tick cells that differ from what the rows carry; the tags change in one call per tag.
  const std::vector<bool> ticked = ticked_flags(selected, n);
  std::array<std::vector<Obj>, 6> tag_off;
  std::array<std::vector<Obj>, 6> tag_on;
  for (std::uint32_t i : st.shown) st.base[i] = RowTag::none;
  for (std::size_t vi = 0; vi < shown.size(); ++vi) {
    const std::uint32_t i = shown[vi];
    const RowTag t = base_tag(ticked[i], st.flagged[i], vi);
    st.base[i] = t;
    if (st.tag[i] != t) {
      if (st.tag[i] != RowTag::none) tag_off[static_cast<int>(st.tag[i])].push_back(st.ids[i]);
      tag_on[static_cast<int>(t)].push_back(st.ids[i]);
      st.tag[i] = t;
    }
    if (st.tick_cell[i] != ticked[i]) {
      ui.call({tree, "set", st.ids[i], "sel", ticked[i] ? TICKED_CELL : UNTICKED_CELL});
      st.tick_cell[i] = ticked[i];
    }
  }
  for (std::size_t t = 0; t < tag_off.size(); ++t) {
    if (!tag_off[t].empty()) ui.call({tree, "tag", "remove", tag_name(static_cast<RowTag>(t)), Obj::list(tag_off[t])});
  }
  for (std::size_t t = 0; t < tag_on.size(); ++t) {
    if (!tag_on[t].empty()) ui.call({tree, "tag", "add", tag_name(static_cast<RowTag>(t)), Obj::list(tag_on[t])});
  }
  st.shown = std::move(shown);
  st.rows_in_document_order = false;
  _hover_iid.reset();
  _base_tag.clear();

  _autosize_columns();
  _update_sel_header();
  _update_count();
  _redraw_maps();
}

std::vector<std::string> App::shown_rows() const {
  std::vector<std::string> out;
  if (!_list) return out;
  out.reserve(_list->shown.size());
  for (std::uint32_t i : _list->shown) out.push_back(std::to_string(i));
  return out;
}

std::vector<std::size_t> App::ticked_positions() const {
  std::vector<std::size_t> out;
  out.reserve(selected.size());
  for (const std::string& iid : selected) {
    if (auto pos = position_of(iid, dzialki->size())) out.push_back(*pos);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string App::_owner_summary(const Parcel& d) const { return owner_summary(*meta, d); }

void App::sort_by(const std::string& col) {
  if (sort_col == col) {
    sort_rev = !sort_rev;
  } else {
    sort_col = col;
    sort_rev = false;
  }
  refresh_tree();
}

void App::toggle_all_visible() {
  const std::vector<std::string> rows = shown_rows();
  const bool all = !rows.empty() &&
                   std::all_of(rows.begin(), rows.end(), [&](const std::string& r) { return selected.count(r) != 0; });
  select_all(!all);
}

void App::select_all(bool on) {
  for (const std::string& iid : shown_rows()) {
    if (on) {
      selected.insert(iid);
    } else {
      selected.erase(iid);
    }
  }
  refresh_tree();
  _schedule_preview(std::nullopt);
}

void App::on_click(int x, int y) {
  if (ui.call({tree, "identify", "region", x, y}).str() != "cell") return;
  const std::string iid = ui.call({tree, "identify", "row", x, y}).str();
  if (iid.empty()) return;
  if (selected.erase(iid) == 0) selected.insert(iid);
  refresh_tree();
  _schedule_preview(iid);
}

namespace {

// Gives the row `iid` back its base tag (even when the last rebuild gave it none).
void restore_base_tag(const App& app, ParcelListState& st, const std::string& iid) {
  auto pos = position_of(iid, st.ids.size());
  if (!pos) return;
  const RowTag t = st.base[*pos] == RowTag::none ? RowTag::even : st.base[*pos];
  app.ui.call({app.tree, "item", st.ids[*pos], "-tags", tag_name(t)});
  st.tag[*pos] = t;
}

}  // namespace

void App::on_motion(int x, int y) {
  if (!_list) return;
  ParcelListState& st = *_list;
  const std::string iid = ui.call({tree, "identify", "row", x, y}).str();
  if (iid == _hover_iid.value_or("")) return;
  if (_hover_iid && !_hover_iid->empty()) restore_base_tag(*this, st, *_hover_iid);
  _hover_iid = iid;
  if (auto pos = position_of(iid, st.ids.size())) {
    ui.call({tree, "item", st.ids[*pos], "-tags", tag_name(RowTag::hover)});
    st.tag[*pos] = RowTag::hover;
  }
}

void App::on_leave() {
  if (_list && _hover_iid && !_hover_iid->empty()) restore_base_tag(*this, *_list, *_hover_iid);
  _hover_iid.reset();
}

void App::_autosize_columns() {
  if (!_list) return;
  ParcelListState& st = *_list;
  std::array<int, LIST_TEXT_COLUMNS> widest{};
  for (std::uint32_t i : st.shown) {
    const auto& w = st.widths[i];
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) widest[c] = std::max(widest[c], static_cast<int>(w[c]));
  }
  if (!st.sel_width_set) {
    ui.call({tree, "column", "sel", "-width", 64, "-minwidth", 64});
    st.sel_width_set = true;
  }
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    const int width = column_width(st.heading_widths[c], widest[c]);
    if (width == st.set_widths[c]) continue;
    ui.call({tree, "column", LIST_COLUMNS[c + 1], "-width", width, "-minwidth", 50});
    st.set_widths[c] = width;
  }
}

void App::_update_sel_header() {
  if (!_list) return;
  ParcelListState& st = *_list;
  std::size_t ticked = 0;
  for (std::uint32_t i : st.shown) ticked += st.tick_cell[i] ? 1 : 0;
  std::string text = sel_heading(st.shown.size(), ticked);
  if (text == st.sel_heading) return;
  ui.call({tree, "heading", "sel", "-text", text});
  st.sel_heading = std::move(text);
}

void App::_update_count() {
  const std::size_t shown = _list ? _list->shown.size() : 0;
  ui.call({lbl_count, "configure", "-text", count_text(shown, selected.size())});
}

}  // namespace terravid::app
