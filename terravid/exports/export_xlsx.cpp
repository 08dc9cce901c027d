#include "terravid/exports/export_xlsx.hpp"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <xlsxwriter.h>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/quiet_stderr.hpp"
#include "terravid/base/text.hpp"
#include "terravid/exports/export_rows.hpp"

namespace terravid {

namespace {

constexpr std::size_t kMaxRows = LXW_ROW_MAX;  // 1 048 576, the header row included

std::string sheet_label(std::string_view name) { return "arkusza " + quoted(name); }

std::string too_many_rows(std::string_view sheet, std::size_t rows) {
  return "Eksport XLSX wymaga " + std::to_string(rows) + " wierszy " + sheet_label(sheet) +
         ", a arkusz mieści najwyżej 1 048 576 wierszy (z nagłówkiem). Wybierz mniej działek.";
}

// True for the codes of a failed file operation (the workbook, its temporary files, its ZIP members),
// consecutive in the library's list, after which errno holds the system's reason.
bool is_file_failure(lxw_error e) { return e >= LXW_ERROR_CREATING_XLSX_FILE && e <= LXW_ERROR_ZIP_CLOSE; }

// The reason of a failure for which the system gave none, from the library's code alone.
std::string library_reason(lxw_error e) {
  switch (e) {
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "nie można utworzyć pliku";
    case LXW_ERROR_CREATING_TMPFILE:
      return "nie można utworzyć pliku tymczasowego";
    case LXW_ERROR_READING_TMPFILE:
      return "nie można odczytać pliku tymczasowego";
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_PARAMETER_ERROR:
    case LXW_ERROR_ZIP_BAD_ZIP_FILE:
    case LXW_ERROR_ZIP_INTERNAL_ERROR:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      return "błąd zapisu archiwum ZIP skoroszytu";
    default:
      return "błąd biblioteki libxlsxwriter (kod " + std::to_string(static_cast<int>(e)) + ")";
  }
}

// The workbook under construction; dropped without `close`, it frees everything and writes nothing.
// The library prints its failures in English on stderr; while the workbook lives that is dropped, and
// `fail` words them from the library's codes.
class Workbook {
 public:
  Workbook(const std::string& file, const std::filesystem::path& target) : target_(target) {
    std::error_code ec;
    tmpdir_ = std::filesystem::temp_directory_path(ec).string();
    lxw_workbook_options opt{};
    // Rows go to a temporary file as they are completed, so memory stays flat however many rows there are.
    opt.constant_memory = LXW_TRUE;
    opt.tmpdir = ec ? nullptr : tmpdir_.data();
    wb_ = workbook_new_opt(file.c_str(), &opt);
    if (!wb_) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    bold_ = workbook_add_format(wb_);
    hectares_ = workbook_add_format(wb_);
    if (!bold_ || !hectares_) fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_bold(bold_);
    format_set_num_format(hectares_, "0.0000");
  }
  ~Workbook() {
    if (wb_) lxw_workbook_free(wb_);
  }
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  lxw_worksheet* add_sheet(const char* name) {
    errno = 0;
    lxw_worksheet* ws = workbook_add_worksheet(wb_, name);
    // The names are fixed and valid: only the sheet's temporary file can fail to be made.
    if (!ws) fail(LXW_ERROR_CREATING_TMPFILE);
    return ws;
  }

  void close() {
    errno = 0;
    lxw_error e = workbook_close(wb_);
    wb_ = nullptr;
    if (e != LXW_NO_ERROR) fail(e);
  }

  [[noreturn]] void fail(lxw_error e) const {
    const int err = errno;
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED) throw Error(write_error(target_, IoCause::no_memory));
    if (is_file_failure(e) && err != 0 && io_cause(err, true) != IoCause::other) throw Error(write_error(target_, err));
    throw Error("Nie można zapisać pliku " + quoted(target_.string()) + ": " + library_reason(e) + ".");
  }

  lxw_format* bold() const { return bold_; }
  lxw_format* hectares() const { return hectares_; }
  const std::filesystem::path& target() const { return target_; }

 private:
  QuietStderr quiet_;  // first in, last out: around every call of the library
  std::filesystem::path target_;
  std::string tmpdir_;
  lxw_workbook* wb_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* hectares_ = nullptr;
};

// Fills one sheet row by row. Every call of the writer is checked: a text or a row that XLSX cannot hold
// stops the export instead of giving a workbook that silently lacks it, and so does a text that is not
// valid UTF-8 (the library would copy its bytes into the sheet's XML).
class SheetWriter {
 public:
  SheetWriter(Workbook& wb, const char* name, Columns columns)
      : wb_(wb), name_(name), ws_(wb.add_sheet(name)), columns_(columns) {
    for (std::string_view t : columns_) hectares_.push_back(is_num_column(t));
  }

  // Texts go in as strings only, so no cell ever turns into a formula.
  void text(const std::string& s, lxw_format* fmt = nullptr) {
    // An empty text is an empty cell.
    if (!s.empty()) {
      check_utf8(s);
      check(worksheet_write_string(ws_, row_, col_, s.c_str(), fmt), s);
    }
    ++col_;
  }
  void number(double v, lxw_format* fmt = nullptr) {
    check(worksheet_write_number(ws_, row_, col_, v, fmt), {});
    ++col_;
  }
  void value(const Value& v, lxw_format* number_format) {
    if (const auto* s = std::get_if<std::string>(&v)) {
      text(*s);
    } else if (const auto* i = std::get_if<long long>(&v)) {
      number(static_cast<double>(*i), number_format);
    } else {
      number(std::get<double>(v), number_format);
    }
  }
  void next_row() {
    ++row_;
    col_ = 0;
  }

  void header() {
    for (std::string_view t : columns_) text(std::string(t), wb_.bold());
    next_row();
  }
  void row(const Row& r) {
    // Rows built under this sheet's own list hold their values in its order; others are looked up by title.
    bool same_list = r.columns.data() == columns_.data() && r.columns.size() == columns_.size();
    parcel_ = r.parcel_id();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      value(same_list ? r.values[i] : r[columns_[i]], hectares_[i] ? wb_.hectares() : nullptr);
    }
    parcel_ = {};
    next_row();
  }
  // Header kept in view, a filter over the used range and widths from the titles.
  void finish_table() {
    worksheet_freeze_panes(ws_, 1, 0);
    auto last_col = static_cast<lxw_col_t>(columns_.size() - 1);
    check(worksheet_autofilter(ws_, 0, 0, row_ - 1, last_col), {});
    for (lxw_col_t c = 0; c <= last_col; ++c) {
      auto width = static_cast<double>(std::clamp<std::size_t>(cp_len(columns_[c]) + 2, 10, 40));
      width_of(c, width);
    }
  }
  void width_of(lxw_col_t c, double width) { check(worksheet_set_column(ws_, c, c, width, nullptr), {}); }

 private:
  std::string cell_name() const {
    char cell[LXW_MAX_CELL_NAME_LENGTH];
    lxw_rowcol_to_cell(cell, row_, col_);
    return cell;
  }

  void check_utf8(std::string_view s) const {
    std::size_t at = invalid_utf8_at(s);
    if (at == std::string_view::npos) return;
    std::string what = "tekst w komórce " + cell_name() + " " + sheet_label(name_);
    std::vector<std::string> about;
    if (col_ < columns_.size()) about.push_back("kolumna " + quoted(columns_[col_]));
    if (!parcel_.empty()) about.push_back("działka " + quoted(parcel_));
    if (!about.empty()) what += " (" + join(about, ", ") + ")";
    throw Error(invalid_text_error(wb_.target(), what, s, at));
  }

  void check(lxw_error e, std::string_view s) const {
    if (e == LXW_NO_ERROR) return;
    if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) {
      throw Error("Tekst w komórce " + cell_name() + " " + sheet_label(name_) + " ma " + std::to_string(cp_len(s)) +
                  " znaków, a komórka XLSX mieści najwyżej 32 767.");
    }
    if (e == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE) throw Error(too_many_rows(name_, std::size_t(row_) + 1));
    wb_.fail(e);
  }

  Workbook& wb_;
  const char* name_;
  lxw_worksheet* ws_;
  Columns columns_;
  std::vector<bool> hectares_;
  std::string_view parcel_;  // of the row being written, for messages
  lxw_row_t row_ = 0;
  lxw_col_t col_ = 0;
};

}  // namespace

std::filesystem::path export_xlsx(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                  const ProblemSet& problem, const std::filesystem::path& path,
                                  const RenderContext& ctx) {
  // A workbook that cannot hold all rows is refused before anything is written.
  std::size_t cross_rows = 1;
  for (const Parcel& d : dzialki) cross_rows += crossjoin_row_count(d, meta);
  if (cross_rows > kMaxRows) throw Error(too_many_rows("Działki", cross_rows));
  // The unit summary has at most one row per parcel, so it never outgrows the parcel sheet.

  AtomicOutput out(path);
  Workbook wb(out.temp_path().string(), path);

  // The sheets' names and order, and the metadata sheet's titles below, are the workbook's format, which
  // users' spreadsheets rely on: a change is a change of the format.
  SheetWriter parcel_sheet(wb, "Działki", COLS_CROSS);
  parcel_sheet.header();
  // The cross join multiplies the parcels out; building it one parcel at a time keeps memory flat.
  std::vector<Row> rows;
  long long lp = 0;
  for (const Parcel& d : dzialki) {
    rows.clear();
    append_crossjoin_rows(d, ++lp, meta, problem, rows);
    for (const Row& r : rows) parcel_sheet.row(r);
  }
  parcel_sheet.finish_table();

  // One row per unit, made as it is written.
  SheetWriter unit_sheet(wb, "Podsumowanie JRG", COLS_JRG);
  unit_sheet.header();
  for (const auto& [key, parcels] : group_by_unit(dzialki)) unit_sheet.row(jrg_row(key, parcels, meta));
  unit_sheet.finish_table();

  SheetWriter metadata(wb, "Metadane", {});
  metadata.text("Pole", wb.bold());
  metadata.text("Wartość", wb.bold());
  metadata.next_row();
  for (const auto& [name, value] : _rows_metadane(dzialki, meta, ctx)) {
    metadata.text(name);
    metadata.value(value, nullptr);
    metadata.next_row();
  }
  metadata.width_of(0, 26);
  metadata.width_of(1, 44);

  wb.close();
  out.commit();
  return path;
}

}  // namespace terravid
