#pragma once
// The one way outputs are written: into a temporary file beside the target, renamed over it when
// complete, so that a failure never leaves a half-written file under the final name.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

namespace terravid {

// A temporary file beside `target`; `commit` renames it over the target. Dropped without a commit, it
// removes the temporary file and leaves an existing target as it was.
//
// Where the file system can (Linux: ext4, tmpfs, overlay and most others), the temporary file has no name
// until commit links it into place: a process that dies at any moment leaves nothing behind. Elsewhere,
// and once temp_path is asked for, it is ".<name>.<k>.tmp" in the target's folder, created as a new file
// (permissions as the umask gives them) and locked while it lives; one that is left unlocked belongs to
// a process that died and is removed by the next output to the same target. An existing target is
// replaced through such a name too, for the moment between its link and its rename.
class AtomicOutput {
 public:
  // Refuses, before anything is written, an empty path, a folder or a device, pipe or socket at the
  // target's name, and a folder that cannot take the temporary file. A link to a file is followed: the
  // file it names is replaced. Throws Error with a Polish message naming the target.
  explicit AtomicOutput(const std::filesystem::path& target);
  // The same, written into `temp` (beside the target, a name a format prescribes) instead of a name of
  // its own: created, or emptied where an earlier run left it, with mode 0600; a link at that name is
  // refused, never written through.
  AtomicOutput(const std::filesystem::path& target, std::filesystem::path temp);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Where the content goes, for libraries that write a file by name (it exists, empty, at first): the
  // temporary file gets its name now. Throws Error when it cannot.
  const std::filesystem::path& temp_path();
  // The file that commit replaces.
  const std::filesystem::path& target() const { return target_; }

  // Appends bytes to the temporary file. Throws Error on failure.
  void write(std::string_view bytes);
  // Appends a text that must be valid UTF-8; other text is refused with an Error naming the target,
  // `what` and the first bad bytes, and none of it is written. `text` is whole, never cut in a character.
  void write_text(std::string_view text, std::string_view what = "tekst");
  // The same for C callbacks: false once a write has failed, and commit then throws.
  bool try_write(const void* data, std::size_t size) noexcept;
  // Throws the Polish error of the first failed write, if one failed.
  void check_writes() const;

  // Flushes the content to the disk, so that commit has only the rename left. Throws Error on failure.
  void sync();
  // The same for many outputs at once: one flush of each file system they are on instead of one per
  // file (each costs a journal commit and a flush of the disk's cache). Throws Error naming the first
  // output of a file system whose flush failed, or the first output whose writes failed.
  static void sync_together(const std::vector<AtomicOutput*>& outputs);
  // Flushes the content to the disk (unless sync did) and renames it over the target. Throws Error on
  // failure, leaving the target as it was.
  void commit();

  // Moves the finished contents of several outputs to their targets, all or none: existing targets are
  // first moved aside and are put back when any rename fails. Throws Error naming the file that could
  // not be replaced.
  static void commit_all(const std::vector<AtomicOutput*>& outputs);

 private:
  void create_named_temp();
  void name_unnamed(const char* kind);
  void register_or_abandon();
  void sync_temp();
  void move_into_place();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  int write_errno_ = 0;  // first failed write, 0 when none
  int slot_ = -1;        // place in the list that the signal handler removes
  bool synced_ = false;
  bool committed_ = false;
};

// A file (or a folder of its own) that lives only while some work runs, such as a temporary file a
// library writes: while this lives, abandon_outputs and the signals of remove_outputs_on_signals
// remove the file, or the folder once it is empty. Its owner still removes it when the work ends.
// Throws Error once the program is ending.
class PendingFile {
 public:
  explicit PendingFile(const std::filesystem::path& path);
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

 private:
  int slot_;
};

// For a program that ends while workers still write: from now on no output starts and none is renamed
// into place (they fail with an Error); temporary files being created and renames under way are waited
// for, so every target is either its old file or a complete new one; then the temporary files of every
// output being written and of every PendingFile are removed, with what libraries left beside them.
// Called once, at the end.
void abandon_outputs();

// Makes SIGINT and SIGTERM remove the temporary files of outputs being written, and the PendingFile
// files and emptied folders, before the process ends as the signal asks. Programs call it once at start.
void remove_outputs_on_signals();

// True when both paths name one existing file (so writing `out` would destroy `in`).
bool same_file(const std::filesystem::path& in, const std::filesystem::path& out);

// Refuses, before anything is written, outputs of which one names the GML file `gml` that the run
// reads: throws Error "Ścieżka wyjściowa „…" wskazuje plik wejściowy GML: nic nie zapisano, wybierz inną
// ścieżkę." for the first such output.
void refuse_input(const std::filesystem::path& gml, const std::vector<std::filesystem::path>& outputs);

}  // namespace terravid
