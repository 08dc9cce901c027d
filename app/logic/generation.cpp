/*
 * Backs the window's PDF and split requests. Ticked row ids become sorted positions, a
 * ParcelChoice joins those positions to the shared parcel list, and SplitFolders keeps one key for
 * each split under way. The other functions build the Polish messages from their arguments alone.
 * A split has to ask busy before claim, since claim itself refuses nothing, and must hand the key
 * it got back to release.
 */
#include "app/logic/generation.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"

namespace terravid::app {

namespace fs = std::filesystem;

std::vector<std::size_t> row_positions(const std::set<std::string>& selected, std::size_t count) {
  std::vector<std::size_t> out;
  for (const std::string& id : selected) {
    // Eighteen digits stay below the range of stoull, so it cannot throw; the digit test is needed
    // because stoull alone would take signs, leading blanks and trailing text.
    if (id.empty() || id.size() > 18 || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::size_t pos = std::stoull(id);
    if (pos < count) out.push_back(pos);
  }
  // The set orders ids as text, "10" before "9", so the numbers are sorted again. "7" and "07" are
  // two ids of one position, which unique merges.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

ParcelChoice::ParcelChoice(std::shared_ptr<const std::vector<Parcel>> all,
                           std::optional<std::vector<std::size_t>> positions)
    : all_(std::move(all)), positions_(std::move(positions)) {}

ParcelChoice ParcelChoice::ticked_or_all(std::shared_ptr<const std::vector<Parcel>> all,
                                         std::vector<std::size_t> ticked) {
  // No position list means every parcel, whereas an empty list given to the constructor would mean
  // none.
  if (ticked.empty()) return ParcelChoice(std::move(all), std::nullopt);
  return ParcelChoice(std::move(all), std::move(ticked));
}

std::size_t ParcelChoice::size() const {
  if (positions_) return positions_->size();
  return all_ ? all_->size() : 0;
}

// The result refers to the shared list, to `storage` or to a static empty list, so this object and
// `storage` must outlive its use. Positions are not checked here: they must lie below the list's
// size.
const std::vector<Parcel>& ParcelChoice::parcels(std::vector<Parcel>& storage) const {
  static const std::vector<Parcel> none;
  if (!all_) return none;
  if (!positions_) return *all_;
  storage.clear();
  storage.reserve(positions_->size());
  for (std::size_t pos : *positions_) storage.push_back((*all_)[pos]);
  return storage;
}

SplitMode split_mode(std::string_view mode) { return mode == "jrg" ? SplitMode::jrg : SplitMode::dzialka; }

std::string unit_word(SplitMode mode) { return mode == SplitMode::jrg ? "JRG" : "działkę"; }

std::string split_operation_text(SplitMode mode) { return "podział na pliki PDF (1 plik / " + unit_word(mode) + ")"; }

std::string split_dialog_title(SplitMode mode) { return "Katalog na PDF-y (1 plik / " + unit_word(mode) + ")"; }

std::string split_start_status(SplitMode mode) { return "Generowanie (1 PDF / " + unit_word(mode) + ")…"; }

std::string split_progress_status(int i, int n) {
  return "Generowanie " + std::to_string(i) + " / " + std::to_string(n) + " PDF…";
}

std::string last_component(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string pdf_done_status(const std::string& out, std::size_t n) {
  return "Zapisano " + std::to_string(n) + " działek -> " + last_component(out);
}

std::string pdf_done_question(std::size_t n) {
  return "Zapisano wykaz (" + std::to_string(n) + " działek).\nOtworzyć plik?";
}

std::string zip_mark(bool made_zip) { return made_zip ? "  (+ ZIP)" : ""; }

std::string split_done_status(const std::string& outdir, std::size_t n, bool made_zip) {
  return "Zapisano " + std::to_string(n) + " PDF -> " + last_component(outdir) + zip_mark(made_zip);
}

std::string split_done_question(const std::string& outdir, std::size_t n, bool made_zip) {
  return "Zapisano " + std::to_string(n) + " PDF do:\n" + outdir + zip_mark(made_zip) + "\nOtworzyć katalog?";
}

std::string generation_error_text(const std::string& message, const std::string& trace) {
  return message + "\n\n" + first_code_points(trace, 900);
}

namespace {

// One spelling of a folder: absolute, links resolved where they exist, without "." and "..", without
// a closing separator.
fs::path folder_key(const fs::path& outdir) {
  std::error_code ec;
  fs::path p = fs::absolute(outdir, ec);
  if (ec) p = outdir;
  // Unlike canonical, this accepts a folder that does not exist yet. When a step fails, the
  // spelling reached before it is kept.
  fs::path canonical = fs::weakly_canonical(p, ec);
  if (!ec) p = canonical;
  p = p.lexically_normal();
  // A closing separator leaves an empty file name: "/a/out/" becomes "/a/out", while the root "/"
  // has no relative part and stays.
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

}  // namespace

bool SplitFolders::busy(const fs::path& outdir) const { return running_.count(folder_key(outdir)) != 0; }

fs::path SplitFolders::claim(const fs::path& outdir) {
  // The caller keeps this key because resolving `outdir` again later could give another path, for
  // instance after a link has changed.
  fs::path key = folder_key(outdir);
  running_.insert(key);
  return key;
}

void SplitFolders::release(const fs::path& key) {
  // Erasing through the iterator removes one entry; erasing by value would drop every claim on the
  // folder.
  auto it = running_.find(key);
  if (it != running_.end()) running_.erase(it);
}

std::string split_folder_busy_text(const std::string& outdir) {
  return "Do katalogu " + quoted(outdir) +
         " zapisuje jeszcze trwający podział na pliki PDF. Poczekaj, aż się zakończy, albo wybierz inny katalog.";
}

}  // namespace terravid::app
