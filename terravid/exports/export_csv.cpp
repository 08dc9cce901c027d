#include "terravid/exports/export_csv.hpp"

#include <charconv>
#include <iterator>
#include <memory>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/numbers.hpp"
#include "terravid/base/text.hpp"
#include "terravid/exports/export_rows.hpp"

namespace terravid {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEol = "\r\n";

// Quotes only a field that holds the separator, a quote or a line break; inner quotes are doubled.
void put_text(std::string& out, std::string_view text) {
  if (text.find_first_of(";\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void put_value(std::string& out, const Value& v, bool hectares) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    put_text(out, *s);
    return;
  }
  double number = std::holds_alternative<double>(v) ? std::get<double>(v) : static_cast<double>(std::get<long long>(v));
  if (hectares) {
    std::string fixed = format_fixed(number, 4);
    for (char& c : fixed) {
      if (c == '.') c = ',';
    }
    out += fixed;
    return;
  }
  char buf[32];
  auto [end, ec] = std::holds_alternative<long long>(v) ? std::to_chars(buf, buf + sizeof buf, std::get<long long>(v))
                                                        : std::to_chars(buf, buf + sizeof buf, number);
  out.append(buf, ec == std::errc() ? end : buf);
}

// One table file being written under a temporary name; `finish` writes what is still buffered. Every text
// is checked as it goes in: one that is not valid UTF-8 stops the export.
class CsvFile {
 public:
  explicit CsvFile(const std::filesystem::path& path) : out_(path) { buf_ = kBom; }

  // `parcel`: the row's parcel identifier for messages, empty when none.
  void record_begin(std::string_view parcel = {}) {
    first_ = true;
    ++record_;
    parcel_ = parcel;
  }
  void field(std::string_view title, const Value& v) {
    if (const auto* s = std::get_if<std::string>(&v)) check(title, *s);
    if (!first_) buf_ += ';';
    first_ = false;
    put_value(buf_, v, is_num_column(title));
  }
  void record_end() {
    buf_ += kEol;
    if (buf_.size() >= (1 << 16)) flush();
  }

  void finish() { flush(); }
  AtomicOutput& output() { return out_; }

 private:
  void flush() {
    out_.write(buf_);
    buf_.clear();
  }

  void check(std::string_view title, std::string_view text) const {
    std::size_t at = invalid_utf8_at(text);
    if (at == std::string_view::npos) return;
    std::string what = title.empty() ? std::string("tekst") : "pole " + quoted(title);
    what += " w wierszu " + std::to_string(record_);
    if (!parcel_.empty()) what += " (działka " + quoted(parcel_) + ")";
    throw Error(invalid_text_error(out_.target(), what, text, at));
  }

  AtomicOutput out_;
  std::string buf_;
  bool first_ = true;
  long long record_ = 0;  // the title row is record 1
  std::string_view parcel_;
};

void write_titles(CsvFile& f, Columns columns) {
  f.record_begin();
  for (std::string_view t : columns) f.field({}, std::string(t));
  f.record_end();
}

void _csv_write(CsvFile& f, Columns columns, const std::vector<Row>& rows) {
  write_titles(f, columns);
  for (const Row& r : rows) {
    f.record_begin(r.parcel_id());
    for (std::size_t i = 0; i < columns.size(); ++i) f.field(columns[i], r[columns[i]]);
    f.record_end();
  }
  f.finish();
}

}  // namespace

std::string csv_base(const std::string& path) {
  std::size_t start = path.find_last_of("/\\");
  start = start == std::string::npos ? 0 : start + 1;
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < start) return path;
  for (std::size_t i = start; i < dot; ++i) {
    if (path[i] != '.') return path.substr(0, dot);
  }
  return path;
}

namespace {
// The CSV set's file names (<base>_<name>.csv), which users' spreadsheets open: a change is a change of
// the format.
constexpr const char* kTableNames[] = {"dzialki", "uzytki", "wladajacy", "jrg", "metadane"};
}  // namespace

std::vector<std::filesystem::path> csv_paths(const std::filesystem::path& path) {
  const std::string base = csv_base(path.string());
  std::vector<std::filesystem::path> paths;
  for (const char* name : kTableNames) paths.push_back(base + "_" + name + ".csv");
  return paths;
}

std::vector<std::filesystem::path> export_csv(const std::vector<Parcel>& dzialki, const RegisterMeta& meta,
                                              const ProblemSet& problem, const std::filesystem::path& path,
                                              const RenderContext& ctx) {
  if (path.empty()) throw Error(write_error(path, IoCause::empty_path));
  struct Table {
    Columns columns;
    std::vector<Row> rows;
  };
  Table tables[] = {
      {COLS_DZIALKI, _rows_dzialki(dzialki, meta, problem)},
      {COLS_UZYTKI, _rows_uzytki(dzialki)},
      {COLS_WLADAJACY, _rows_wladajacy(dzialki, meta)},
      {COLS_JRG, _rows_jrg(dzialki, meta)},
  };

  std::vector<std::filesystem::path> paths = csv_paths(path);
  std::vector<std::unique_ptr<CsvFile>> files;
  for (std::size_t i = 0; i < std::size(tables); ++i) {
    files.push_back(std::make_unique<CsvFile>(paths[i]));
    _csv_write(*files.back(), tables[i].columns, tables[i].rows);
    tables[i].rows = {};
  }

  files.push_back(std::make_unique<CsvFile>(paths.back()));
  CsvFile& f = *files.back();
  // The metadata file's titles, which users' spreadsheets rely on: a change is a change of the format.
  static constexpr std::string_view kMetaTitles[] = {"Pole", "Wartość"};
  write_titles(f, kMetaTitles);
  for (const auto& [name, value] : _rows_metadane(dzialki, meta, ctx)) {
    f.record_begin();
    f.field({}, name);
    f.field({}, value);
    f.record_end();
  }
  f.finish();

  // Only now does any file take its final name, and either all five do or none: a failure leaves the
  // files of an earlier export as they were.
  std::vector<AtomicOutput*> outputs;
  outputs.reserve(files.size());
  for (auto& file : files) outputs.push_back(&file->output());
  AtomicOutput::commit_all(outputs);
  return paths;
}

}  // namespace terravid
