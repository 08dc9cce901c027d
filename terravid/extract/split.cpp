#include "terravid/extract/split.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_set>
#include <utility>

#include <zip.h>

#include "terravid/base/atomic_file.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/ordered_map.hpp"
#include "terravid/base/ordered_work.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"
#include "terravid/base/zip_reason.hpp"
#include "terravid/extract/extract.hpp"

namespace terravid {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMaxSplitThreads = 16;
// The threads that the typesetter of a worker asks for beside it while it matches fonts for its own
// font map (pango's two helpers): under a thread limit the split starts only the workers that leave
// room for them, instead of workers that then cannot set a page.
constexpr unsigned kTypesetterThreads = 2;
// Files written and waiting for their rename, at most: each holds a temporary file open.
constexpr std::size_t kMaxFilesAhead = 32;
// Files flushed to the disk together, at most, and the longest a written file waits for the others.
constexpr std::size_t kFilesPerFlush = 32;
constexpr std::chrono::milliseconds kMaxFlushWait(200);

bool is_name_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '.' || c == '-';
}

struct OutputUnit {
  std::string label;
  std::vector<const Parcel*> parcels;  // copied out one file at a time
};

std::vector<OutputUnit> units_by_jrg(const std::vector<Parcel>& dzialki, const RegisterMeta& meta) {
  OrderedMap<Text, std::vector<const Parcel*>> groups;
  for (const Parcel& p : dzialki) {
    std::vector<const Parcel*>* list = groups.find(p.jrg_g);
    if (!list) list = &groups.insert_or_assign(p.jrg_g, {});
    list->push_back(&p);
  }
  std::vector<OutputUnit> units;
  units.reserve(groups.size());
  for (auto& [guid, parcels] : groups) {
    const RegistrationUnit* info = guid ? meta.jrg.find(*guid) : nullptr;
    std::string nr = info && info->nr && !info->nr->empty() ? *info->nr : guid ? *guid : "JRG";
    const std::size_t dot = nr.rfind('.');
    std::string part = dot == std::string::npos ? nr : nr.substr(dot + 1);
    if (part.empty()) part = nr;
    std::string label = "jrg_" + _safe_name(parcels.front()->obreb) + "_" + _safe_name(part);
    units.push_back({std::move(label), std::move(parcels)});
  }
  return units;
}

std::vector<OutputUnit> units_by_parcel(const std::vector<Parcel>& dzialki) {
  std::vector<OutputUnit> units;
  units.reserve(dzialki.size());
  for (const Parcel& p : dzialki) {
    const Text& name = p.nr && !p.nr->empty() ? p.nr : p.id && !p.id->empty() ? p.id : Text("brak");
    units.push_back({"dz_" + _safe_name(p.obreb) + "_" + _safe_name(name), {&p}});
  }
  return units;
}

// `label`, or the label with "-2", "-3", ... when the run already used it. Letter case is ignored: on
// Windows and in a ZIP reader "Jrg_G1.pdf" and "jrg_g1.pdf" are one file.
std::string unique_name(const std::string& label, std::unordered_set<std::string>& used) {
  std::string name = label;
  for (int k = 2; used.count(to_lower(name)); ++k) name = label + "-" + std::to_string(k);
  used.insert(to_lower(name));
  return name;
}

// The files of a split: the parcels of each file with the path it gets.
struct PlannedFile {
  fs::path path;
  std::vector<const Parcel*> parcels;
};

std::vector<PlannedFile> plan(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const fs::path& outdir,
                              SplitMode mode) {
  std::vector<OutputUnit> units = mode == SplitMode::jrg ? units_by_jrg(dzialki, meta) : units_by_parcel(dzialki);
  std::unordered_set<std::string> used;
  std::vector<PlannedFile> files;
  files.reserve(units.size());
  for (OutputUnit& u : units) {
    files.push_back({outdir / (unique_name(u.label, used) + ".pdf"), std::move(u.parcels)});
  }
  return files;
}

// A path as normalising without a trailing separator leaves it: "a/b/." and "a/b/" give "a/b".
fs::path normalised(const fs::path& p) {
  fs::path n = p.lexically_normal();
  if (n.filename().empty() && n.has_relative_path()) n = n.parent_path();
  return n;
}

// Creates `outdir` with the folders above it that are missing; gives those it created, the deepest first.
std::vector<fs::path> make_folder(const fs::path& outdir) {
  if (outdir.empty()) throw Error("Nie podano folderu wyjściowego.");
  std::error_code ec, probe;
  std::vector<fs::path> missing;
  for (fs::path p = normalised(outdir); !p.empty() && !fs::exists(fs::symlink_status(p, probe)); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(outdir, ec);
  if (fs::is_directory(outdir, probe)) return missing;
  if (fs::exists(outdir, probe))
    throw Error("Nie można utworzyć folderu " + quoted(outdir.string()) + ": to jest plik.");
  throw Error("Nie można utworzyć folderu " + quoted(outdir.string()) + ": " +
              io_reason(io_cause(ec.value(), true), true, ec.value()) + ".");
}

struct ZipDeleter {
  void operator()(zip_t* z) const { zip_discard(z); }
};

// Writes an archive of `paths` (each entry named by its base name, deflated) to `file`.
void write_zip(AtomicOutput& file, const std::vector<fs::path>& paths) {
  if (paths.empty()) {
    // libzip removes an archive that it closes empty; the empty archive is its end record alone.
    static const char kEmpty[22] = {'P', 'K', 5, 6};
    file.write(std::string_view(kEmpty, sizeof kEmpty));
    return;
  }
  int err = 0;
  std::unique_ptr<zip_t, ZipDeleter> za(zip_open(file.temp_path().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
  if (!za) throw Error(zip_write_error(file.target(), err));
  auto fail = [&] { throw Error(zip_write_error(file.target(), zip_get_error(za.get()))); };
  for (const fs::path& p : paths) {
    zip_source_t* src = zip_source_file(za.get(), p.c_str(), 0, -1);
    if (!src) fail();
    const std::string entry = p.filename().string();
    const zip_int64_t idx = zip_file_add(za.get(), entry.c_str(), src, ZIP_FL_ENC_UTF_8);
    if (idx < 0) {
      zip_source_free(src);
      fail();
    }
    if (zip_set_file_compression(za.get(), static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0) != 0) fail();
  }
  if (zip_close(za.get()) != 0) fail();
  // zip_close has freed the archive.
  static_cast<void>(za.release());
}

std::vector<fs::path> write_split(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const fs::path& outdir,
                                  const RenderContext& ctx, const ProblemSet& problem, SplitMode mode,
                                  const fs::path& zip_path, const SplitProgress& progress_cb, const SplitLog& log);

}  // namespace

std::string _safe_name(const std::optional<std::string_view>& s) {
  const std::string_view in = strip(s && !s->empty() ? *s : std::string_view("brak"));
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    if (is_name_char(in[i])) {
      out += in[i++];
      continue;
    }
    while (i < in.size() && !is_name_char(in[i])) ++i;
    out += '-';
  }
  const std::size_t a = out.find_first_not_of('-');
  if (a == std::string::npos) return "brak";
  return out.substr(a, out.find_last_not_of('-') - a + 1);
}

std::vector<fs::path> split_paths(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const fs::path& outdir,
                                  SplitMode mode) {
  std::vector<fs::path> paths;
  for (PlannedFile& f : plan(dzialki, meta, outdir, mode)) paths.push_back(std::move(f.path));
  return paths;
}

fs::path split_zip_path(const fs::path& outdir) {
  std::string bare = outdir.string();
  while (!bare.empty() && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
  fs::path dir = bare.empty() ? fs::path(outdir).root_path() : normalised(fs::path(bare));
  // "." or ".." has no name of its own: the archive is named after the folder they stand for.
  if (dir.filename() == "." || dir.filename() == "..") dir = normalised(fs::absolute(dir));
  if (dir.filename().empty()) {
    throw Error("Folder " + quoted(outdir.string()) +
                " jest folderem głównym dysku: obok niego nie można utworzyć archiwum ZIP. Wybierz podfolder.");
  }
  dir.make_preferred();
  return dir.string() + ".zip";
}

std::vector<fs::path> build_split(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const fs::path& outdir,
                                  const RenderContext& ctx, const ProblemSet& problem, SplitMode mode, bool make_zip,
                                  const SplitProgress& progress_cb, const SplitLog& log) {
  // Refused before any file is written: a run that cannot end with its archive does not start.
  const fs::path zip_path = make_zip ? split_zip_path(outdir) : fs::path();
  const std::vector<fs::path> created = make_folder(outdir);
  // A failure takes away the folders the run made while they are empty, and so does the end of the
  // program under it; one that existed stays.
  std::vector<std::unique_ptr<PendingFile>> pending;
  try {
    for (const fs::path& f : created) pending.push_back(std::make_unique<PendingFile>(f));
    return write_split(dzialki, meta, outdir, ctx, problem, mode, zip_path, progress_cb, log);
  } catch (...) {
    for (const fs::path& f : created) {
      if (::rmdir(f.c_str()) != 0) break;
    }
    throw;
  }
}

namespace {

std::vector<fs::path> write_split(const std::vector<Parcel>& dzialki, const RegisterMeta& meta, const fs::path& outdir,
                                  const RenderContext& ctx, const ProblemSet& problem, SplitMode mode,
                                  const fs::path& zip_path, const SplitProgress& progress_cb, const SplitLog& log) {
  const bool make_zip = !zip_path.empty();
  std::optional<AtomicOutput> zip_file;
  if (make_zip) zip_file.emplace(zip_path);

  const std::vector<PlannedFile> files = plan(dzialki, meta, outdir, mode);
  const int n = static_cast<int>(files.size());
  std::vector<fs::path> paths;
  paths.reserve(files.size());
  // Files are written on the workers and renamed into place here, in order: a failure leaves the
  // files before it, and none after it appears under its name. They are flushed to the disk a few at a
  // time, each renamed only once its content is there.
  using Written = std::unique_ptr<AtomicOutput>;
  std::vector<std::pair<std::size_t, Written>> waiting;
  std::chrono::steady_clock::time_point first_waiting;
  auto flush = [&] {
    // Taken out first: on a failure the rest of the batch is dropped with it, temporary files and all.
    const std::vector<std::pair<std::size_t, Written>> batch = std::move(waiting);
    waiting.clear();
    std::vector<AtomicOutput*> outputs;
    outputs.reserve(batch.size());
    for (const auto& [i, out] : batch) outputs.push_back(out.get());
    AtomicOutput::sync_together(outputs);
    for (const auto& [i, out] : batch) {
      out->commit();
      const fs::path& path = files[i].path;
      paths.push_back(path);
      if (log) log("  -> " + path.string());
      if (progress_cb) {
        try {
          progress_cb(static_cast<int>(i) + 1, n);
        } catch (...) {
          // The caller's display failed; the files are what the run is for.
        }
      }
    }
  };
  const unsigned threads = worker_threads(kMaxSplitThreads);
  try {
    ordered_work<Written>(
        files.size(), threads, std::min<std::size_t>(std::size_t{2} * threads, kMaxFilesAhead),
        [&](std::size_t i) {
          std::vector<Parcel> parcels;
          parcels.reserve(files[i].parcels.size());
          for (const Parcel* p : files[i].parcels) parcels.push_back(*p);
          Written out;
          build_official(parcels, meta, files[i].path, ctx, problem, &out);
          return out;
        },
        [&](std::size_t i, Written out) {
          const auto now = std::chrono::steady_clock::now();
          if (waiting.empty()) first_waiting = now;
          waiting.emplace_back(i, std::move(out));
          if (waiting.size() >= kFilesPerFlush || now - first_waiting >= kMaxFlushWait) flush();
        },
        kTypesetterThreads);
  } catch (...) {
    // The files before the failing one are complete: they come into place before the error is told.
    flush();
    throw;
  }
  flush();

  if (zip_file) {
    write_zip(*zip_file, paths);
    zip_file->commit();
    if (log) log("  ZIP -> " + zip_path.string() + " (" + std::to_string(paths.size()) + " plików)");
  }
  return paths;
}

}  // namespace

}  // namespace terravid
