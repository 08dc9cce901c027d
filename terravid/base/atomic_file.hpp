#pragma once
// Writing outputs so that a failure never leaves a half-written file under the final name.
#include <filesystem>
#include <vector>

namespace terravid {

// A temporary file beside `target`; `commit` renames it over the target. Dropped without a commit, it
// removes the temporary file and leaves an existing target as it was.
class AtomicOutput {
 public:
  explicit AtomicOutput(std::filesystem::path target);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  // Where the writer puts the content (an empty file exists there already).
  const std::filesystem::path& temp_path() const { return temp_; }
  const std::filesystem::path& target() const { return target_; }
  // Moves the finished content to the target. Throws Error when the rename fails.
  void commit();

  // Moves the finished contents of several outputs to their targets, all or none: existing targets are
  // first moved aside and are put back when any rename fails. Throws Error naming the file that could
  // not be replaced.
  static void commit_all(const std::vector<AtomicOutput*>& outputs);

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

// True when both paths name one existing file (so writing `out` would destroy `in`).
bool same_file(const std::filesystem::path& in, const std::filesystem::path& out);

}  // namespace terravid
