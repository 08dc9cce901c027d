#pragma once
// The rows of the parcel list for one loaded model: their Tcl objects, filter texts, cell widths and
// tags, and the making of them, which prepares the cells on worker threads.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/logic/parcel_rows.hpp"
#include "app/logic/session.hpp"
#include "app/tk/interp.hpp"

namespace terravid::app {

struct ListRows {
  // The model the rows were made for.
  const std::vector<Parcel>* dzialki = nullptr;
  const RegisterMeta* meta = nullptr;
  const ProblemSet* problem = nullptr;

  // Per position in dzialki: the row id as a Tcl object, the filter text, membership in the problem set,
  // the cell widths in the cell font, the tag the row carries now, its base tag at the last rebuild
  // (none while hidden) and what its tick cell shows now.
  std::vector<tk::Obj> ids;
  FilterTexts blobs;
  std::vector<bool> flagged;
  std::vector<std::array<std::uint16_t, LIST_TEXT_COLUMNS>> widths;
  std::vector<RowTag> tag;
  std::vector<RowTag> base;
  std::vector<bool> tick_cell;

  std::array<int, LIST_TEXT_COLUMNS> heading_widths{};  // in the heading font
  // Display orders of every row, by sort state, made when first asked for.
  std::map<std::pair<std::optional<std::string>, bool>, std::vector<std::uint32_t>> orders;
  std::vector<std::uint32_t> shown;                 // positions in display order
  std::array<int, LIST_TEXT_COLUMNS> set_widths{};  // widths last given to the columns, 0 before the first
  bool sel_width_set = false;
  std::string sel_heading;

  bool made_for(const Session& session) const {
    return dzialki == session.dzialki().get() && meta == session.meta().get() && problem == session.problem().get();
  }
};

// What the rows are made into: the list widget, its fonts and its headings by column id.
struct ListWidget {
  std::string tree;
  std::string cell_font;
  std::string head_font;
  const std::map<std::string, std::string>* heads = nullptr;
};

// Makes the rows of the session's model in place of `rows`: every earlier row is deleted and every
// parcel gets its row, in the display order of the sort state (`sort_col`, `sort_rev`) with its stripe
// or warning tag, as a rebuild with an empty filter and nothing ticked would leave it. The cell texts
// and the order are made on worker threads; texts that repeat are measured once and share one object.
void make_rows(const tk::Interp& ui, const ListWidget& list, const Session& session,
               const std::optional<std::string>& sort_col, bool sort_rev, ListRows& rows);

}  // namespace terravid::app
