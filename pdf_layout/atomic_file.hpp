#pragma once
// Internal: a temporary file beside its target, renamed over the target on commit and removed when
// dropped uncommitted.
#include <cstdio>
#include <filesystem>

namespace pdf_layout {

class AtomicFile {
 public:
  // Creates the temporary file (Error when the folder cannot take it).
  explicit AtomicFile(std::filesystem::path target);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes; false once any write has failed.
  bool write(const unsigned char* data, std::size_t size);
  // Closes the file and renames it over the target (Error on failure).
  void commit();

 private:
  std::filesystem::path target_, temp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  bool committed_ = false;
};

}  // namespace pdf_layout
