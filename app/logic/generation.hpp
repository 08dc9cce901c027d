#pragma once
// What the window's PDF, split and export requests choose, say and refuse, without Tk: the chosen
// parcels, the status and question texts, the failure report and the folders of running splits.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terravid/extract/split.hpp"
#include "terravid/model/model.hpp"

namespace terravid::app {

// The positions of the ticked rows: every row id of `selected` that is a decimal number below `count`,
// ascending (list order). Other ids are skipped.
std::vector<std::size_t> row_positions(const std::set<std::string>& selected, std::size_t count);

// The parcels of one request: the loaded list, shared with the window, and the chosen positions. Made on
// the event-loop thread; the copies of the chosen parcels are made by the worker that needs them.
class ParcelChoice {
 public:
  ParcelChoice() = default;
  // Every parcel of `all`, or only those at `positions` (ascending) when given.
  ParcelChoice(std::shared_ptr<const std::vector<Parcel>> all, std::optional<std::vector<std::size_t>> positions);
  // The parcels at the `ticked` positions (ascending), or every parcel of `all` when none is ticked.
  static ParcelChoice ticked_or_all(std::shared_ptr<const std::vector<Parcel>> all, std::vector<std::size_t> ticked);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  // The chosen parcels in list order: the shared list itself when every parcel is chosen, else a copy
  // of the chosen ones kept in `storage`.
  const std::vector<Parcel>& parcels(std::vector<Parcel>& storage) const;

 private:
  std::shared_ptr<const std::vector<Parcel>> all_;
  std::optional<std::vector<std::size_t>> positions_;
};

// The split mode of the window's mode text: "jrg" one PDF per unit, anything else one per parcel.
SplitMode split_mode(std::string_view mode);
// "JRG" or "działkę".
std::string unit_word(SplitMode mode);

// What a split does, for its failure report: "podział na pliki PDF (1 plik / JRG)".
std::string split_operation_text(SplitMode mode);
// Title of the split's folder dialog: "Katalog na PDF-y (1 plik / JRG)".
std::string split_dialog_title(SplitMode mode);
// "Generowanie (1 PDF / JRG)…"
std::string split_start_status(SplitMode mode);
// "Generowanie 3 / 10 PDF…"
std::string split_progress_status(int i, int n);

// The last component of a path as the dialog gave it: empty for a path that ends in a separator.
std::string last_component(const std::string& path);

// "Zapisano 3 działek -> wykaz.pdf"
std::string pdf_done_status(const std::string& out, std::size_t n);
// "Zapisano wykaz (3 działek).\nOtworzyć plik?"
std::string pdf_done_question(std::size_t n);
// "  (+ ZIP)" when an archive was made, else empty.
std::string zip_mark(bool made_zip);
// "Zapisano 4 PDF -> out  (+ ZIP)"
std::string split_done_status(const std::string& outdir, std::size_t n, bool made_zip);
// "Zapisano 4 PDF do:\n/home/a/out  (+ ZIP)\nOtworzyć katalog?"
std::string split_done_question(const std::string& outdir, std::size_t n, bool made_zip);

// The text of the box "Błąd generowania": the message, a blank line and the first 900 characters (not
// bytes) of the trace.
std::string generation_error_text(const std::string& message, const std::string& trace);

// The folders that running splits are writing into, so that a second split into one of them is
// refused: two runs in one folder would number their files against each other's and pack each other's
// archive. Event-loop thread only.
class SplitFolders {
 public:
  // True when a running split writes into `outdir` (however the path is spelt).
  bool busy(const std::filesystem::path& outdir) const;
  // Records a split into `outdir`; gives the key that `release` takes when the split ends.
  std::filesystem::path claim(const std::filesystem::path& outdir);
  void release(const std::filesystem::path& key);

 private:
  std::multiset<std::filesystem::path> running_;
};

// The warning shown when a split asks for a folder that a running split is still writing.
std::string split_folder_busy_text(const std::string& outdir);

}  // namespace terravid::app
