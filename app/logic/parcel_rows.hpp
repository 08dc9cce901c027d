#pragma once
// The rows of the parcel list without Tk: cell texts, the owner summary, the text the filter searches,
// the sort orders and the row colours.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid::app {

// The columns in display order; "sel" is the tick column.
inline constexpr std::string_view LIST_COLUMNS[] = {"sel", "nr", "obreb", "jrg", "uzytki", "pow", "wlad"};
inline constexpr std::size_t LIST_TEXT_COLUMNS = 6;  // every column but "sel"

inline constexpr std::string_view TICKED_CELL = "☑";
inline constexpr std::string_view UNTICKED_CELL = "☐";

// The registration unit that the parcel's jrg_g names, or none.
const RegistrationUnit* parcel_unit(const RegisterMeta& meta, const Parcel& d);

// The last "."-separated piece of the unit's number; empty without a unit or number.
std::string unit_segment(const RegisterMeta& meta, const Parcel& d);

// The first subject's name of the unit's first share, with "  (+n)" for n further shares; empty when
// the unit has no shares.
std::string owner_summary(const RegisterMeta& meta, const Parcel& d);

// The land-use symbols in their order, joined by ", ".
std::string land_use_text(const Parcel& d);

// The six texts of a row after the tick cell: number (with " ⚠" when flagged), precinct, unit segment,
// land uses, area in hectares, owner summary.
struct RowCells {
  std::string nr, obreb, jrg, uzytki, pow, wlad;
  const std::string& operator[](std::size_t i) const;
};
RowCells row_cells(const RegisterMeta& meta, const ProblemSet& problem, const Parcel& d);

// What the filter searches: number, precinct, unit segment, land uses and owner summary joined by
// single blanks, lower-cased.
std::string filter_blob(const Parcel& d, std::string_view jrg_nr, std::string_view uz, std::string_view wlad);

// The filter entry's text as the filter uses it: trimmed and lower-cased.
std::string filter_text(std::string_view entry);

// Positions 0..n-1 of `dzialki` in display order: by (precinct, natural key of the number) without a
// sort column, else by that column's key, descending when `rev`; equal keys keep list order in both
// directions. "sel" and unknown columns keep list order.
std::vector<std::uint32_t> list_order(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                      const std::optional<std::string>& sort_col, bool rev);

// One text per row (the list's filter texts, a stretch's cell texts), in a few large buffers: texts
// added go to the last one, and the buffers of texts made elsewhere (a stretch of rows made on a
// worker) are moved in, not copied.
class FilterTexts {
 public:
  void reserve(std::size_t rows, std::size_t bytes);
  void add(std::string_view blob);
  // The rows of `stretch` after these.
  void append(FilterTexts&& stretch);
  std::size_t size() const { return rows_.size(); }
  std::string_view operator[](std::size_t i) const;

 private:
  struct Row {
    std::uint32_t buffer, begin, size;
  };
  std::vector<std::string> buffers_;
  std::vector<Row> rows_;
};

// The positions of `order` whose filter text holds `filter` (all of them for an empty filter), in order.
std::vector<std::uint32_t> filter_rows(const std::vector<std::uint32_t>& order, const FilterTexts& blobs,
                                       std::string_view filter);

// The row tags.
enum class RowTag : std::uint8_t { none, selrow, warn, even, odd, hover };
std::string_view tag_name(RowTag tag);

// The base tag of a row at shown position `vi`: ticked, else flagged, else the stripe.
RowTag base_tag(bool ticked, bool flagged, std::size_t vi);

// "Pokazano: n • zaznaczono: m".
std::string count_text(std::size_t shown, std::size_t ticked);

// The tick column's heading: "☑  zazn." when at least one row shows and all shown are ticked.
std::string sel_heading(std::size_t shown, std::size_t shown_ticked);

// Column width for the widest text (heading + 16 and every cell): min(w + 18, 620).
int column_width(int heading_width, int widest_cell);

}  // namespace terravid::app
