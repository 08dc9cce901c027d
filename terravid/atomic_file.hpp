#pragma once
// Writing outputs so that a failure never leaves a half-written file under the final name.
#include <filesystem>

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

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  bool committed_ = false;
};

// True when both paths name one existing file (so writing `out` would destroy `in`).
bool same_file(const std::filesystem::path& in, const std::filesystem::path& out);

}  // namespace terravid
