#pragma once
// The rows of the tabular exports: fixed column lists and the builders that turn the chosen parcels into
// rows under them. The writers (XLSX, CSV) only lay these rows out.
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "render_official/render_context.hpp"
#include "terravid/base/ordered_map.hpp"
#include "terravid/checks/problems.hpp"
#include "terravid/model/model.hpp"

namespace terravid {

// One cell: a text, an integer (positions, counts, markers) or a floating-point number (hectares).
using Value = std::variant<std::string, long long, double>;

// The ordered titles of one table.
using Columns = std::span<const std::string_view>;

// clang-format off
// The titles of the CSV set's parcel file, which users' spreadsheets rely on: a change is a change of the format.
inline constexpr std::array<std::string_view, 14> COLS_DZIALKI = {
    "Lp", "Nr działki", "Arkusz", "Identyfikator", "Obręb", "Nazwa obrębu", "JRG", "Grupa rejestrowa", "Adres",
    "Pow. [ha]", "KW / dokument", "Dodatkowe informacje", "Władający (skrót)", "Ostrzeżenie"};

// The titles of the CSV set's land-use file, which users' spreadsheets rely on: a change is a change of the format.
inline constexpr std::array<std::string_view, 5> COLS_UZYTKI = {
    "Identyfikator", "Nr działki", "Symbol", "Pow. [ha]", "Opis użytku"};

// The titles of the CSV set's owners file, which users' spreadsheets rely on: a change is a change of the format.
inline constexpr std::array<std::string_view, 6> COLS_WLADAJACY = {
    "JRG", "Udział", "Forma władania", "Wspólność", "Podmiot", "Adres podmiotu"};

// The titles of the workbook's unit-summary sheet and of the CSV set's unit file, which users'
// spreadsheets rely on: a change is a change of the format.
inline constexpr std::array<std::string_view, 7> COLS_JRG = {
    "JRG", "Obręb", "Liczba działek (w wykazie)", "Razem [ha]", "Słownie", "Liczba działek w całej JRG",
    "Pow. całej JRG [ha]"};

// The titles of the workbook's parcel sheet, which users' spreadsheets rely on: a change is a change of the format.
// The parcel titles without the owner summary, then land use, share, subject, mark and the two markers.
inline constexpr std::array<std::string_view, 23> COLS_CROSS = {
    "Lp", "Nr działki", "Arkusz", "Identyfikator", "Obręb", "Nazwa obrębu", "JRG", "Grupa rejestrowa", "Adres",
    "Pow. działki [ha]", "KW / dokument", "Dodatkowe informacje", "Użytek", "Pow. użytku [ha]", "Opis użytku",
    "Udział", "Forma władania", "Wspólność", "Podmiot", "Adres podmiotu", "Ostrzeżenie", "Pierwszy wiersz działki",
    "Pierwszy wiersz użytku"};

// The hectare titles, whose values the writers print as numbers with four decimals: which cells a
// spreadsheet gets as numbers, so a change is a change of the format.
inline constexpr std::array<std::string_view, 5> COLS_NUM = {
    "Pow. [ha]", "Pow. działki [ha]", "Pow. użytku [ha]", "Razem [ha]", "Pow. całej JRG [ha]"};
// clang-format on

// True when `title` is one of the hectare titles.
bool is_num_column(std::string_view title);

// One table row: a value under every title of its column list, in list order.
struct Row {
  Columns columns;
  std::vector<Value> values;

  // The value under `title`; throws std::out_of_range for a title the list does not hold.
  const Value& operator[](std::string_view title) const;
  // The parcel of the row for messages: its "Identyfikator" text when the list has that title and the
  // text is valid UTF-8, else empty.
  std::string_view parcel_id() const;
};

// A name and its value (a text or a count) of the metadata table.
using MetaPair = std::pair<std::string, Value>;

// Hectares of `m2` rounded to four decimals (halves of the exact binary value to even); 0.0 when absent.
double _ha(Area m2);

// The name of the parcel's precinct, by its full identifier or its bare number; empty when unnamed.
std::string _obreb_nazwa(const RegisterMeta& meta, const Parcel& d);

// The unit's first holder, with " (+N)" for N further shares; empty without shares. `info` may be null.
std::string _wladajacy_skrot(const RegistrationUnit* info);

// The parcel table: one row per parcel under COLS_DZIALKI.
std::vector<Row> _rows_dzialki(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const ProblemSet& problem);

// The land-use table: one row per land use of each parcel under COLS_UZYTKI.
std::vector<Row> _rows_uzytki(const std::vector<Parcel>& dzialki);

// The owners table: one row per unit, share and subject under COLS_WLADAJACY, each unit once.
std::vector<Row> _rows_wladajacy(const std::vector<Parcel>& dzialki, const RegisterMeta& meta);

// The chosen parcels by unit key (`jrg_g` as it stands, no value included), keys in order of first
// appearance and parcels in list order.
using UnitGroups = OrderedMap<Text, std::vector<const Parcel*>>;
UnitGroups group_by_unit(const std::vector<Parcel>& dzialki);

// The unit-summary row of one group under COLS_JRG. Throws NumberWordsRangeError for an area that has
// no words.
Row jrg_row(const Text& key, const std::vector<const Parcel*>& parcels, const RegisterMeta& meta);

// The unit summary: one row per unit key in order of first appearance under COLS_JRG.
std::vector<Row> _rows_jrg(const std::vector<Parcel>& dzialki, const RegisterMeta& meta);

// The ten metadata pairs of a run.
std::vector<MetaPair> _rows_metadane(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                     const RenderContext& ctx = {});

// The number of cross-join rows that parcel `d` gives.
std::size_t crossjoin_row_count(const Parcel& d, const RegisterMeta& meta);

// Appends to `out` the cross-join rows of parcel `d` at position `lp` (from 1) under COLS_CROSS.
void append_crossjoin_rows(const Parcel& d, long long lp, const RegisterMeta& meta, const ProblemSet& problem,
                           std::vector<Row>& out);

// The workbook's parcel sheet: parcel × land use × (share, subject) rows with first-row markers. The
// sheet's row builder by its own name: export_xlsx makes the same rows a parcel at a time
// (append_crossjoin_rows) to keep its memory flat, and the tests check whole sheets through this.
std::vector<Row> _rows_crossjoin(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                 const ProblemSet& problem);

}  // namespace terravid
