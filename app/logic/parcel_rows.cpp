/*
 * Turns parcels and register data into the texts, order and tags of the list. The cell texts, the
 * filter text and the sort keys draw on the same small helpers, which look up the registration
 * unit through parcel_unit. Sorting and filtering pass around positions in the parcel vector
 * instead of moving parcels: list_order produces them, and filter_rows narrows them by looking up
 * each position in a FilterTexts.
 */
#include "app/logic/parcel_rows.hpp"

#include <algorithm>
#include <numeric>

#include "app/logic/natural_key.hpp"
#include "terravid/base/text.hpp"
#include "terravid/model/values.hpp"

namespace terravid::app {

const RegistrationUnit* parcel_unit(const RegisterMeta& meta, const Parcel& d) {
  if (!d.jrg_g) return nullptr;
  return meta.jrg.find(*d.jrg_g);
}

std::string unit_segment(const RegisterMeta& meta, const Parcel& d) {
  const RegistrationUnit* u = parcel_unit(meta, d);
  if (u == nullptr || !u->nr) return {};
  // "G5.12" gives "12"; a number without a dot is returned whole, and one ending in a dot gives an
  // empty segment.
  const std::size_t dot = u->nr->rfind('.');
  return dot == std::string::npos ? *u->nr : u->nr->substr(dot + 1);
}

std::string owner_summary(const RegisterMeta& meta, const Parcel& d) {
  const RegistrationUnit* u = parcel_unit(meta, d);
  if (u == nullptr || u->wlasc.empty()) return {};
  const Share& first = u->wlasc.front();
  std::string out = first.osoby.empty() || !first.osoby.front() ? std::string() : first.osoby.front()->nazwa;
  // Counts further shares, not people: three shares add "  (+2)", while a first share with several
  // subjects still shows only its first name.
  if (u->wlasc.size() > 1) out += "  (+" + std::to_string(u->wlasc.size() - 1) + ")";
  return out;
}

std::string land_use_text(const Parcel& d) {
  std::string out;
  for (const LandUse& u : d.uzytki) {
    if (!out.empty()) out += ", ";
    out += u.sym;
  }
  return out;
}

const std::string& RowCells::operator[](std::size_t i) const {
  // Indices are one behind LIST_COLUMNS because the tick column is not held here; every index from
  // 5 up yields the owner summary.
  switch (i) {
    case 0:
      return nr;
    case 1:
      return obreb;
    case 2:
      return jrg;
    case 3:
      return uzytki;
    case 4:
      return pow;
    default:
      return wlad;
  }
}

RowCells row_cells(const RegisterMeta& meta, const ProblemSet& problem, const Parcel& d) {
  RowCells c;
  c.nr = d.nr.value_or("");
  // The sign goes only into the cell text; filter_blob and the sort keys read the parcel's own
  // number, so flagging changes neither matches nor order.
  if (problem.contains(d)) c.nr += " ⚠";
  c.obreb = d.obreb.value_or("");
  c.jrg = unit_segment(meta, d);
  c.uzytki = land_use_text(d);
  c.pow = ha(d.pole_m2);
  c.wlad = owner_summary(meta, d);
  return c;
}

// Takes the unit segment, land uses and owner summary ready-made, so a caller that already has
// them for the cells need not derive them again.
std::string filter_blob(const Parcel& d, std::string_view jrg_nr, std::string_view uz, std::string_view wlad) {
  std::string blob;
  blob.reserve(64);
  blob += d.nr.value_or("");
  blob += ' ';
  blob += d.obreb.value_or("");
  blob += ' ';
  blob += jrg_nr;
  blob += ' ';
  blob += uz;
  blob += ' ';
  blob += wlad;
  return to_lower(blob);
}

std::string filter_text(std::string_view entry) { return to_lower(strip(entry)); }

namespace {

// Sorts positions stably by `key`; descending keeps equal keys in list order too.
template <class Key>
std::vector<std::uint32_t> order_by(std::size_t n, const std::vector<Key>& key, bool rev) {
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  if (rev) {
    // Swapping the operands, rather than reversing a finished ascending order, leaves equal keys
    // equal for the stable sort. With keys 1, 2, 2 the descending order is 1, 2, 0, not 2, 1, 0.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key[b] < key[a]; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return key[a] < key[b]; });
  }
  return order;
}

template <class Fn>
auto keys_of(const std::vector<Parcel>& dzialki, Fn fn) {
  // The call inside decltype is never evaluated, so naming front() is harmless even for an empty
  // vector.
  std::vector<decltype(fn(dzialki.front()))> keys;
  keys.reserve(dzialki.size());
  for (const Parcel& d : dzialki) keys.push_back(fn(d));
  return keys;
}

}  // namespace

std::vector<std::uint32_t> list_order(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                      const std::optional<std::string>& sort_col, bool rev) {
  const std::size_t n = dzialki.size();
  if (n == 0) return {};
  if (!sort_col) {
    // The precinct compares as plain text and the number naturally, so "2" precedes "10" within a
    // precinct. This default order ignores `rev`.
    auto keys = keys_of(dzialki, [](const Parcel& d) { return std::pair(d.obreb.value_or(""), natural_key(d.nr)); });
    return order_by(n, keys, false);
  }
  const std::string& col = *sort_col;
  if (col == "nr") return order_by(n, keys_of(dzialki, [](const Parcel& d) { return natural_key(d.nr); }), rev);
  if (col == "obreb") return order_by(n, keys_of(dzialki, [](const Parcel& d) { return d.obreb.value_or(""); }), rev);
  if (col == "jrg") {
    return order_by(n, keys_of(dzialki, [&](const Parcel& d) { return natural_key(unit_segment(meta, d)); }), rev);
  }
  if (col == "uzytki") return order_by(n, keys_of(dzialki, [](const Parcel& d) { return land_use_text(d); }), rev);
  // A missing area sorts as 0, together with real zero areas.
  if (col == "pow") return order_by(n, keys_of(dzialki, [](const Parcel& d) { return d.pole_m2.value_or(0.0); }), rev);
  if (col == "wlad") {
    return order_by(n, keys_of(dzialki, [&](const Parcel& d) { return to_lower(owner_summary(meta, d)); }), rev);
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  return order;
}

void FilterTexts::reserve(std::size_t rows, std::size_t bytes) {
  rows_.reserve(rows);
  if (bytes == 0) return;
  if (buffers_.empty()) buffers_.emplace_back();
  // Only the last buffer grows, as that is where add() writes.
  buffers_.back().reserve(bytes);
}

void FilterTexts::add(std::string_view blob) {
  if (buffers_.empty()) buffers_.emplace_back();
  std::string& buffer = buffers_.back();
  // The offset is the buffer's size before the text is appended, so this must precede the append:
  // "ab" then "cde" give begin 0, size 2 and begin 2, size 3. Offsets are 32-bit, which limits a
  // buffer to under 4 GiB. Appending may reallocate the buffer, so views handed out earlier must
  // not be kept across an add.
  rows_.push_back({static_cast<std::uint32_t>(buffers_.size() - 1), static_cast<std::uint32_t>(buffer.size()),
                   static_cast<std::uint32_t>(blob.size())});
  buffer += blob;
}

void FilterTexts::append(FilterTexts&& stretch) {
  // Read before any buffer is moved in: with two buffers here, the stretch's buffer 0 becomes
  // buffer 2. Rows refer to buffers by index, so moving the strings does not disturb them.
  const auto first = static_cast<std::uint32_t>(buffers_.size());
  for (const Row& r : stretch.rows_) rows_.push_back({first + r.buffer, r.begin, r.size});
  for (std::string& b : stretch.buffers_) buffers_.push_back(std::move(b));
  // Leaves the source empty, with no rows pointing at buffers it has given away.
  stretch = FilterTexts();
}

std::string_view FilterTexts::operator[](std::size_t i) const {
  const Row& r = rows_[i];
  return std::string_view(buffers_[r.buffer]).substr(r.begin, r.size);
}

std::vector<std::uint32_t> filter_rows(const std::vector<std::uint32_t>& order, const FilterTexts& blobs,
                                       std::string_view filter) {
  if (filter.empty()) return order;
  std::vector<std::uint32_t> out;
  for (std::uint32_t i : order) {
    // The blobs are indexed by list position, not by place in `order`, so they must be stored in
    // parcel order. The search is case-sensitive; `filter` has to come through filter_text to
    // match the lower-cased blobs.
    if (blobs[i].find(filter) != std::string_view::npos) out.push_back(i);
  }
  return out;
}

std::string_view tag_name(RowTag tag) {
  switch (tag) {
    case RowTag::selrow:
      return "selrow";
    case RowTag::warn:
      return "warn";
    case RowTag::even:
      return "even";
    case RowTag::odd:
      return "odd";
    case RowTag::hover:
      return "hover";
    case RowTag::none:
      break;
  }
  return "";
}

RowTag base_tag(bool ticked, bool flagged, std::size_t vi) {
  if (ticked) return RowTag::selrow;
  if (flagged) return RowTag::warn;
  // Striping by shown position keeps the two shades alternating after a sort or filter.
  return vi % 2 == 0 ? RowTag::even : RowTag::odd;
}

std::string count_text(std::size_t shown, std::size_t ticked) {
  return "Pokazano: " + std::to_string(shown) + " • zaznaczono: " + std::to_string(ticked);
}

std::string sel_heading(std::size_t shown, std::size_t shown_ticked) {
  return shown > 0 && shown_ticked == shown ? "☑  zazn." : "☐  zazn.";
}

int column_width(int heading_width, int widest_cell) {
  // A heading of 40 and a widest cell of 50 give max(56, 50) + 18 = 74; the cap applies once the
  // wider text passes 602.
  return std::min(std::max(heading_width + 16, widest_cell) + 18, 620);
}

}  // namespace terravid::app
