// The parcel list: its selection bar, the list with its columns, styles and events, and its content,
// ticking, sorting, filtering and row highlight.
//
// The rows are inserted once per loaded model, with their row ids as item ids (list_rows.cpp); a
// rebuild then only reorders and hides them (".tree children {} $ids") and changes the tags and tick
// cells that differ, so that the list follows typing in the filter also for large files.
#include "app/window/parcel_list.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/texts.hpp"
#include "app/window/tooltip.hpp"
#include "app/window/widgets.hpp"

namespace terravid::app {

using tk::Obj;

namespace {

// The heading's padding (4 on each side, Treeview.Heading), its borders and the column's separator.
constexpr int kSelHeadingRoom = 16;

// Parses a row id back into its position in the model and lets through only what can index the
// per-row vectors. The whole string has to be a number below `n`: with n = 13, "12" gives 12,
// while "13", "12x" and the empty id of "no row here" give none.
std::optional<std::uint32_t> position_of(std::string_view iid, std::size_t n) {
  std::uint32_t pos = 0;
  auto [end, ec] = std::from_chars(iid.data(), iid.data() + iid.size(), pos);
  if (ec != std::errc() || end != iid.data() + iid.size() || pos >= n) return std::nullopt;
  return pos;
}

}  // namespace

ParcelList::ParcelList(const tk::Interp& ui, Session& session, Callbacks callbacks)
    : ui(ui), session(session), callbacks(std::move(callbacks)) {}

// Has to run before the first refresh_tree, which reads var_filter and writes the counts into
// lbl_count.
void ParcelList::build_selection_bar(const std::string& parent) {
  const std::string all = parent + ".all";
  const std::string none = parent + ".none";
  const std::string filter_label = parent + ".filter_label";
  const std::string filter = parent + ".filter";
  lbl_count = parent + ".count";
  button(ui, all, "Zaznacz wszystkie", [this] { select_all(true); });
  ui.call({"pack", all, "-side", "left"});
  button(ui, none, "Odznacz", [this] { select_all(false); });
  ui.call({"pack", none, "-side", "left", "-padx", 6});
  ui.call({"ttk::label", filter_label, "-text", "Filtr:"});
  ui.call({"pack", filter_label, "-side", "left", "-padx", Obj::list({16, 2})});
  var_filter = tk::Var(ui, "::tv::filter");
  var_filter.set("");
  ui.call({"ttk::entry", filter, "-textvariable", var_filter.name(), "-width", 24});
  ui.call({"pack", filter, "-side", "left"});
  // The entry changes its text on the key press, so by the release the variable already holds the
  // new filter.
  ui.bind_add(filter, "<KeyRelease>", {}, [this](const tk::Args&) { refresh_tree(); });
  ui.call({"ttk::label", lbl_count, "-text", ""});
  ui.call({"pack", lbl_count, "-side", "right"});

  Tooltip::attach(ui, all, "Zaznacza wszystkie działki widoczne na liście (z uwzględnieniem filtra).");
  Tooltip::attach(ui, none, "Odznacza wszystkie widoczne działki.");
  Tooltip::attach(ui, filter,
                  "Wpisz fragment (nr działki, obręb, JRG, użytek, władający), aby zawęzić listę. Działa z "
                  "przyciskiem „Zaznacz wszystkie\".");
}

// The parcel list's columns, headings, styles, row tags and events; its content comes with each rebuild.
void ParcelList::build_list_pane(const std::string& parent) {
  // The ids in `cols` are also the keys of `heads` and the names sort_by receives, so a column
  // added here needs its heading too.
  cols = {"sel", "nr", "obreb", "jrg", "uzytki", "pow", "wlad"};
  heads = {{"sel", "☐  zazn."},  {"nr", "Nr działki"}, {"obreb", "Obręb"},   {"jrg", "JRG"},
           {"uzytki", "Użytki"}, {"pow", "Pow. [ha]"}, {"wlad", "Władający"}};
  std::vector<Obj> col_ids(cols.begin(), cols.end());
  tree = parent + ".tree";
  const std::string vsb = parent + ".vsb";
  const std::string hsb = parent + ".hsb";
  // "headings" leaves out the tree's own column, and Tk's row selection is off because the ticks
  // in the session take its place.
  ui.call({"ttk::treeview", tree, "-columns", Obj::list(col_ids), "-show", "headings", "-selectmode", "none"});
  ui.call({"ttk::scrollbar", vsb, "-orient", "vertical", "-command", widget_command(tree, "yview")});
  ui.call({"ttk::scrollbar", hsb, "-orient", "horizontal", "-command", widget_command(tree, "xview")});
  ui.call({tree, "configure", "-yscrollcommand", widget_command(vsb, "set"), "-xscrollcommand",
           widget_command(hsb, "set")});
  // The scroll bars are packed before the list because pack hands out space in that order: in a
  // small window the list shrinks and the bars stay.
  ui.call({"pack", vsb, "-side", "right", "-fill", "y"});
  ui.call({"pack", hsb, "-side", "bottom", "-fill", "x"});
  ui.call({"pack", tree, "-side", "left", "-fill", "both", "-expand", 1});

  for (const std::string& c : cols) {
    std::function<void()> command;
    if (c == "sel") {
      command = [this] { toggle_all_visible(); };
    } else {
      // `c` is captured by value, so each heading's command has its own column name after the loop
      // has ended.
      command = [this, c] { sort_by(c); };
    }
    ui.call({tree, "heading", c, "-text", heads[c], "-command", ui.callback(command)});
    // Without stretching, the columns keep the widths set for them and the horizontal bar scrolls
    // the rest; 90 lasts until the first _autosize_columns.
    ui.call({tree, "column", c, "-width", 90, "-anchor", "w", "-stretch", 0});
  }
  ui.call({tree, "column", "sel", "-anchor", "center"});
  ui.call({tree, "column", "pow", "-anchor", "e"});

  // ttk takes the row height from the style and not from the font, so it is worked out from the
  // font's line height.
  const int linespace = ui.call({"font", "metrics", _cellfont, "-linespace"}).to_int();
  ui.call({"ttk::style", "configure", "Treeview", "-rowheight", tree_row_height(linespace), "-borderwidth", 0,
           "-relief", "flat"});
  ui.call({"ttk::style", "configure", "Treeview.Heading", "-font", _headfont, "-relief", "flat", "-padding",
           Obj::list({4, 4})});
  // These are the backgrounds only. Which tag a row carries is tracked in ListRows, and the
  // pointer's "hover" replaces the row's other tag for as long as it is there.
  const std::pair<const char*, const char*> tags[] = {
      {"selrow", "#CDEFCD"}, {"warn", "#FFF2CC"}, {"even", "#FFFFFF"}, {"odd", "#EEF3F8"}, {"hover", "#9EC9FF"}};
  for (const auto& [tag, colour] : tags) ui.call({tree, "tag", "configure", tag, "-background", colour});

  ui.bind_add(tree, "<Button-1>", {"%x", "%y"}, [this](const tk::Args& a) { on_click(a.integer(0), a.integer(1)); });
  ui.bind_add(tree, "<Motion>", {"%x", "%y"}, [this](const tk::Args& a) { on_motion(a.integer(0), a.integer(1)); });
  ui.bind_add(tree, "<Leave>", {}, [this](const tk::Args&) { on_leave(); });
  Tooltip::attach(ui, tree,
                  "Kliknij kwadrat w pierwszej kolumnie, aby zaznaczyć/odznaczyć działkę. Kliknij nagłówek "
                  "„☐ zazn.\" aby zaznaczyć/odznaczyć wszystkie widoczne. Kliknij inny nagłówek, aby sortować. "
                  "Zaznaczone wiersze są zielone.");
}

// Compares what the list should show with what ListRows remembers of the widget, and sends Tk the
// differences. Whatever changes a row's tag or tick cell elsewhere has to update that record too,
// or the next rebuild will skip a change that is needed.
void ParcelList::refresh_tree() {
  ListRows& st = list_rows;
  // The rows come first: the blobs, ids and per-row vectors used below belong to the model they
  // were made for.
  if (!st.made_for(session)) make_rows(ui, {tree, _cellfont, _headfont, &heads}, session, sort_col, sort_rev, st);

  const std::string filter = filter_text(var_filter.get());
  // Each pair of column and direction is sorted once and kept, so a key typed in the filter only
  // filters an order that is already there.
  auto key = std::make_pair(sort_col, sort_rev);
  auto found = st.orders.find(key);
  if (found == st.orders.end()) {
    found = st.orders.emplace(key, list_order(*session.dzialki(), *session.meta(), sort_col, sort_rev)).first;
  }
  std::vector<std::uint32_t> shown = filter_rows(found->second, st.blobs, filter);

  // Setting the children detaches the rows left out without deleting them, so they come back later
  // with their cells and tags. An unchanged list skips the call.
  if (shown != st.shown) {
    std::vector<Obj> ids;
    ids.reserve(shown.size());
    for (std::uint32_t i : shown) ids.push_back(st.ids[i]);
    ui.call({tree, "children", "", Obj::list(ids)});
  }

  // Tags and tick cells that differ from what the rows carry; the tags change in one call per tag.
  const std::vector<bool> ticked = session.ticked_flags();
  // One bucket per RowTag value, indexed by the value itself.
  std::array<std::vector<Obj>, 6> tag_off;
  std::array<std::vector<Obj>, 6> tag_on;
  // st.shown is still the previous list here. Clearing its base tags first means that a row which
  // the filter now hides ends with none, and the loop below sets those of the rows on show.
  for (std::uint32_t i : st.shown) st.base[i] = RowTag::none;
  for (std::size_t vi = 0; vi < shown.size(); ++vi) {
    const std::uint32_t i = shown[vi];
    // `vi` is the place on the screen and `i` the position in the model. The striping needs the
    // former: row 40 shown second passes 1, so sorting or filtering doesn't break the alternation.
    const RowTag t = base_tag(ticked[i], st.flagged[i], vi);
    st.base[i] = t;
    // A row under the pointer is recorded with the hover tag, which differs from its base tag, so
    // this also takes the highlight off. For a hidden row the record stays as it was and is
    // settled when the row is shown again.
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
  // Only now may the new list replace the old one, which the comparison and the clearing of base
  // tags needed. The three updates below read the new one.
  st.shown = std::move(shown);
  // The shown rows carry their base tags again, so there is no highlight to undo, and the next
  // motion highlights its row even if the pointer never left it.
  _hover_iid.reset();

  _autosize_columns();
  _update_sel_header();
  _update_count();
  // Comes last, so that whoever follows the rebuild finds the rows, ticks and first_shown_row up
  // to date.
  callbacks.rebuilt();
}

// A row's id is its model position in decimal, the form that position_of reads back.
std::vector<std::string> ParcelList::shown_rows() const {
  std::vector<std::string> out;
  out.reserve(list_rows.shown.size());
  for (std::uint32_t i : list_rows.shown) out.push_back(std::to_string(i));
  return out;
}

std::optional<std::string> ParcelList::first_shown_row() const {
  if (list_rows.shown.empty()) return std::nullopt;
  return std::to_string(list_rows.shown.front());
}

// A second click on the same heading turns the order round, and another heading starts unreversed:
// "pow", "pow", "nr" gives sort_rev false, true, false. Before the first click sort_col is empty
// and equals no column.
void ParcelList::sort_by(const std::string& col) {
  if (sort_col == col) {
    sort_rev = !sort_rev;
  } else {
    sort_col = col;
    sort_rev = false;
  }
  refresh_tree();
}

// Unticks only when every visible row is ticked. With 2 of 3 ticked the first click ticks the
// third, and the next one unticks all three.
void ParcelList::toggle_all_visible() {
  const std::vector<std::string> rows = shown_rows();
  const bool all = !rows.empty() &&
                   std::all_of(rows.begin(), rows.end(), [&](const std::string& r) { return session.is_ticked(r); });
  select_all(!all);
}

// Works on the rows of the last rebuild, so rows hidden by the filter keep their ticks. The
// session changes first because the rebuild reads the ticks from it.
void ParcelList::select_all(bool on) {
  session.set_ticked(shown_rows(), on);
  refresh_tree();
  callbacks.chosen(std::nullopt);
}

// Headings, column separators and the blank area below the rows give other regions than "cell" and
// are left alone; the headings have their own commands.
void ParcelList::on_click(int x, int y) {
  if (ui.call({tree, "identify", "region", x, y}).str() != "cell") return;
  const std::string iid = ui.call({tree, "identify", "row", x, y}).str();
  if (iid.empty()) return;
  session.toggle(iid);
  refresh_tree();
  callbacks.chosen(iid);
}

namespace {

// Gives the row `iid` back its base tag (even when the last rebuild gave it none).
void restore_base_tag(const tk::Interp& ui, const std::string& tree, ListRows& st, const std::string& iid) {
  // An id beyond the loaded rows names nothing to restore.
  auto pos = position_of(iid, st.ids.size());
  if (!pos) return;
  const RowTag t = st.base[*pos] == RowTag::none ? RowTag::even : st.base[*pos];
  // "-tags" replaces the row's whole tag list, which removes the hover tag in the same call.
  ui.call({tree, "item", st.ids[*pos], "-tags", tag_name(t)});
  // Keeps the record in step with the widget for refresh_tree's comparison.
  st.tag[*pos] = t;
}

}  // namespace

void ParcelList::on_motion(int x, int y) {
  ListRows& st = list_rows;
  const std::string iid = ui.call({tree, "identify", "row", x, y}).str();
  // Motion within one row ends here after a single query. An empty id stands for "no row" and
  // equals having no hovered row.
  if (iid == _hover_iid.value_or("")) return;
  if (_hover_iid && !_hover_iid->empty()) restore_base_tag(ui, tree, st, *_hover_iid);
  // The blank area is remembered as an empty id, for which there is nothing to restore later.
  _hover_iid = iid;
  if (auto pos = position_of(iid, st.ids.size())) {
    ui.call({tree, "item", st.ids[*pos], "-tags", tag_name(RowTag::hover)});
    st.tag[*pos] = RowTag::hover;
  }
}

void ParcelList::on_leave() {
  if (_hover_iid && !_hover_iid->empty()) restore_base_tag(ui, tree, list_rows, *_hover_iid);
  _hover_iid.reset();
}

// Uses the text widths stored per row, so a rebuild measures no cell text. Only shown rows count,
// and a filter can therefore narrow a column.
void ParcelList::_autosize_columns() {
  ListRows& st = list_rows;
  std::array<int, LIST_TEXT_COLUMNS> widest{};
  for (std::uint32_t i : st.shown) {
    const auto& w = st.widths[i];
    for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) widest[c] = std::max(widest[c], static_cast<int>(w[c]));
  }
  if (!st.sel_width_set) {
    // As wide as the wider of its headings (all ticked or not) with the heading's padding, so that the
    // heading always shows whole.
    int heading = 0;
    // One row with 0 and then 1 ticked yields both forms of the heading.
    for (std::size_t ticked : {0, 1}) {
      const std::string text = sel_heading(1, ticked);
      heading = std::max(heading, ui.call({"font", "measure", _headfont, text}).to_int());
    }
    // A heading 60 wide gives 76; one of 40 would give 56 and is raised to 64.
    const int width = std::max(64, heading + kSelHeadingRoom);
    ui.call({tree, "column", "sel", "-width", width, "-minwidth", width});
    st.sel_width_set = true;
  }
  for (std::size_t c = 0; c < LIST_TEXT_COLUMNS; ++c) {
    const int width = column_width(st.heading_widths[c], widest[c]);
    // Compares with the width last set here, not with the widget's: a column the user has dragged
    // keeps its width until the computed one changes.
    if (width == st.set_widths[c]) continue;
    // The text columns are counted without the first entry of LIST_COLUMNS, so text column 0 is
    // LIST_COLUMNS[1].
    ui.call({tree, "column", LIST_COLUMNS[c + 1], "-width", width, "-minwidth", 50});
    st.set_widths[c] = width;
  }
}

// Counts from tick_cell, which refresh_tree has just brought in line with the session for the
// shown rows.
void ParcelList::_update_sel_header() {
  ListRows& st = list_rows;
  std::size_t ticked = 0;
  for (std::uint32_t i : st.shown) ticked += st.tick_cell[i] ? 1 : 0;
  std::string text = sel_heading(st.shown.size(), ticked);
  if (text == st.sel_heading) return;
  ui.call({tree, "heading", "sel", "-text", text});
  st.sel_heading = std::move(text);
}

// The first number follows the filter and the second does not: with 3 rows shown and 10 parcels
// ticked, hidden ones included, the text is made from 3 and 10.
void ParcelList::_update_count() {
  ui.call({lbl_count, "configure", "-text", count_text(list_rows.shown.size(), session.selected().size())});
}

}  // namespace terravid::app
