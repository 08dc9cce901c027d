// The parcel list's content, ticking, sorting, filtering and row highlight. Its widgets and styles are
// made with the main window.
//
// The rows are inserted once per loaded model, with their row ids as item ids; a rebuild then only
// reorders and hides them (".tree children {} $ids") and changes the tags and tick cells that differ,
// so that the list follows typing in the filter also for large files.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <future>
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
#include "terravid/base/ordered_work.hpp"
#include "terravid/base/threads.hpp"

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
Obj cell_obj(std::string_view text) {
  if (!tk::is_tcl_form(text)) return Obj(text);
  return Obj(Tcl_NewStringObj(text.data(), static_cast<int>(text.size())));
}

// The rows of one stretch of the model as the workers make them: each row's cells as indexes into
// the stretch's texts, where the texts of the repeating columns (precincts, units, land uses, owners)
// stand once, with their hash, and those of numbers and areas once per row. The texts lie in one
// buffer (texts added to a FilterTexts), so that the event thread frees a stretch in a few steps.
struct PreparedChunk {
  FilterTexts texts;
  std::vector<std::size_t> hashes;  // of a repeating column's text, else 0
  std::vector<bool> repeats;
  std::vector<tk::TclBytes> own_bytes;  // the bytes of a text of numbers and areas in Tcl's form
  std::vector<std::array<std::uint32_t, LIST_TEXT_COLUMNS>> cells;
  FilterTexts blobs;
  std::vector<bool> flagged;
  // Each row's values as the string form of their list (Tk asks for it at the insert, and the event
  // thread would make it there), none where a cell is not in Tcl's form.
  std::vector<tk::TclBytes> row_texts;
};

constexpr std::size_t kRowsPerChunk = 2048;
constexpr unsigned kMaxRowThreads = 8;

bool column_repeats(std::size_t c) {
  const std::string_view id = LIST_COLUMNS[c + 1];
  return id != "nr" && id != "pow";
}

PreparedChunk prepare_chunk(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const ProblemSet& problem,
                            std::size_t from, std::size_t to) {
  PreparedChunk out;
  out.cells.resize(to - from);
  out.blobs.reserve(to - from, (to - from) * 48);
  out.flagged.reserve(to - from);
  std::unordered_map<std::string, std::uint32_t> seen;
  seen.reserve(to - from);
  auto add_text = [&](const std::string& text, bool repeats) {
    out.texts.add(text);
    out.hashes.push_back(repeats ? std::hash<std::string_view>{}(text) : 0);
    out.repeats.push_back(repeats);
    out.own_bytes.push_back(!repeats && tk::is_tcl_form(text) ? tk::TclBytes(text) : tk::TclBytes());
    return static_cast<std::uint32_t>(out.texts.size() - 1);
  };
  out.row_texts.reserve(to - from);
  std::string row_text;
  for (std::size_t i = from; i < to; ++i) {
    const Parcel& d = dzialki[i];
    const RowCells cells = row_cells(meta, problem, d);
    row_text.clear();
    tk::append_list_element(row_text, UNTICKED_CELL);
    bool tcl_form = true;
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
      tcl_form = tcl_form && tk::is_tcl_form(cells[c]);
      tk::append_list_element(row_text, cells[c]);
    }
    out.row_texts.push_back(tcl_form ? tk::TclBytes(row_text) : tk::TclBytes());
    out.blobs.add(filter_blob(d, cells.jrg, cells.uzytki, cells.wlad));
    out.flagged.push_back(problem.contains(d));
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
      const std::string& text = cells[c];
      std::uint32_t& index = out.cells[i - from][c];
      if (!column_repeats(c)) {
        index = add_text(text, false);
        continue;
      }
      auto [it, fresh] = seen.try_emplace(text, 0);
      if (fresh) it->second = add_text(text, true);
      index = it->second;
    }
  }
  return out;
}

// The Tcl object and width of every text of the repeating columns over the whole model, found by the
// hash the workers computed and compared with the object's own bytes (a text not in Tcl's form never
// matches them and gets an object each time: only less is shared).
class SharedTexts {
 public:
  struct Entry {
    std::size_t hash = 0;
    Obj obj;
    int width = 0;
  };

  explicit SharedTexts(std::size_t expected) : slots_(std::bit_ceil(std::max<std::size_t>(64, 2 * expected))) {}

  // The entry of `text`, made by `make(entry)` the first time it is asked for.
  template <class Make>
  const Entry& find_or_make(std::size_t hash, std::string_view text, Make make) {
    std::size_t at = slot_of(hash, text);
    if (!slots_[at].obj) {
      if (2 * (used_ + 1) > slots_.size()) {
        grow();
        at = slot_of(hash, text);
      }
      slots_[at].hash = hash;
      make(slots_[at]);
      ++used_;
    }
    return slots_[at];
  }

 private:
  // The slot holding `text`, else the empty slot where it goes.
  std::size_t slot_of(std::size_t hash, std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Entry& e = slots_[at];
      if (!e.obj) return at;
      if (e.hash != hash) continue;
      int len = 0;
      const char* bytes = Tcl_GetStringFromObj(e.obj.get(), &len);
      if (std::string_view(bytes, static_cast<std::size_t>(len)) == text) return at;
    }
  }

  void grow() {
    std::vector<Entry> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (Entry& e : old) {
      if (!e.obj) continue;
      std::size_t at = e.hash & mask;
      while (slots_[at].obj) at = (at + 1) & mask;
      slots_[at] = std::move(e);
    }
  }

  std::vector<Entry> slots_;
  std::size_t used_ = 0;
};

// Makes the rows of the loaded model: every earlier row is deleted and every parcel gets its row, in
// the display order of the current sort state with its stripe or warning tag, as a rebuild with an empty
// filter and nothing ticked would leave it; the texts the rebuilds use are kept. The cell texts and the
// order are made on worker threads; texts that repeat are measured once and share one Tcl object.
void make_rows(const App& app, ParcelListState& st) {
  const tk::Interp& ui = app.ui;
  if (!st.ids.empty()) ui.call({app.tree, "delete", Obj::list(st.ids)});
  st = ParcelListState();

  const std::vector<Parcel>& dzialki = *app.dzialki;
  const RegisterMeta& meta = *app.meta;
  const ProblemSet& problem = *app.problem;
  const std::size_t n = dzialki.size();
  const unsigned threads = worker_threads(kMaxRowThreads);
  const auto sort_key = std::make_pair(app.sort_col, app.sort_rev);
  auto make_order = [&dzialki, &meta, sort_key] { return list_order(dzialki, meta, sort_key.first, sort_key.second); };
  // On a throw the future's destructor waits for the order.
  std::future<std::vector<std::uint32_t>> order_made;
  if (threads > 1) order_made = std::async(std::launch::async, make_order);

  tk::FontMeasure cell_font(ui, app._cellfont);
  tk::FontMeasure head_font(ui, app._headfont);

  ParcelListState fresh;
  fresh.dzialki = app.dzialki.get();
  fresh.meta = app.meta.get();
  fresh.problem = app.problem.get();
  fresh.ids.reserve(n);
  fresh.blobs.reserve(n, 0);
  fresh.flagged.reserve(n);
  fresh.widths.resize(n);
  fresh.tag.assign(n, RowTag::none);
  fresh.base.assign(n, RowTag::none);
  fresh.tick_cell.assign(n, false);
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    fresh.heading_widths[c] = head_font.width(app.heads.at(std::string(LIST_COLUMNS[c + 1])));
  }

  SharedTexts shared(n / 2);
  const Obj unticked(UNTICKED_CELL);
  std::array<Tcl_Obj*, 1 + LIST_TEXT_COLUMNS> values{unticked.get()};
  std::vector<Obj> row_values(n);
  std::vector<Tcl_Obj*> objs;
  std::vector<Obj> own;
  std::vector<int> widths;
  const std::size_t chunks = (n + kRowsPerChunk - 1) / kRowsPerChunk;
  ordered_work<PreparedChunk>(
      chunks, threads, 2 * threads,
      [&](std::size_t chunk) {
        const std::size_t from = chunk * kRowsPerChunk;
        return prepare_chunk(dzialki, meta, problem, from, std::min(n, from + kRowsPerChunk));
      },
      [&](std::size_t chunk, PreparedChunk part) {
        const std::size_t texts = part.texts.size();
        objs.assign(texts, nullptr);
        own.assign(texts, Obj());
        widths.assign(texts, 0);
        for (std::size_t k = 0; k < texts; ++k) {
          const std::string_view text = part.texts[k];
          if (part.repeats[k]) {
            auto make = [&](SharedTexts::Entry& made) {
              made.obj = cell_obj(text);
              made.width = cell_font.width(text);
            };
            const SharedTexts::Entry& e = shared.find_or_make(part.hashes[k], text, make);
            widths[k] = e.width;
            objs[k] = e.obj.get();
          } else {
            if (part.own_bytes[k]) {
              own[k] = Obj(Tcl_NewObj());
              part.own_bytes[k].give_to(own[k].get());
            } else {
              own[k] = cell_obj(text);
            }
            widths[k] = cell_font.width(text);
            objs[k] = own[k].get();
          }
        }
        const std::size_t from = chunk * kRowsPerChunk;
        for (std::size_t r = 0; r < part.cells.size(); ++r) {
          const std::size_t i = from + r;
          fresh.ids.emplace_back(Tcl_NewWideIntObj(static_cast<Tcl_WideInt>(i)));
          fresh.flagged.push_back(part.flagged[r]);
          for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
            const std::uint32_t k = part.cells[r][c];
            fresh.widths[i][c] = static_cast<std::uint16_t>(std::clamp(widths[k], 0, 65535));
            values[c + 1] = objs[k];
          }
          Tcl_Obj* list = Tcl_NewListObj(static_cast<int>(values.size()), values.data());
          if (part.row_texts[r]) part.row_texts[r].give_to(list);
          row_values[i] = Obj(list);
        }
        fresh.blobs.append(std::move(part.blobs));
      });
  std::vector<std::uint32_t> order = order_made.valid() ? order_made.get() : make_order();

  std::array<Obj, 6> tag_lists;
  for (std::size_t t = 0; t < tag_lists.size(); ++t) tag_lists[t] = Obj::list({tag_name(static_cast<RowTag>(t))});
  std::vector<Obj> words{app.tree, "insert", "", "end", "-id", Obj(), "-values", Obj(), "-tags", Obj()};
  for (std::size_t vi = 0; vi < n; ++vi) {
    const std::uint32_t i = order[vi];
    const RowTag t = base_tag(false, fresh.flagged[i], vi);
    fresh.tag[i] = fresh.base[i] = t;
    words[5] = fresh.ids[i];
    words[7] = std::move(row_values[i]);
    words[9] = tag_lists[static_cast<int>(t)];
    ui.call(words);
  }
  fresh.shown = order;
  fresh.orders.emplace(sort_key, std::move(order));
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

  if (shown != st.shown) {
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

std::optional<std::string> App::first_shown_row() const {
  if (!_list || _list->shown.empty()) return std::nullopt;
  return std::to_string(_list->shown.front());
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
