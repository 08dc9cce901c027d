/*
 * Replaces a file in one step: the constructor reserves a hidden temporary file and keeps only its
 * name, the caller fills it through that name, and commit renames it. The committed_ flag tells
 * the destructor whether anything is left to remove.
 */
#include "terravid/atomic_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "terravid/error.hpp"

namespace terravid {

namespace fs = std::filesystem;

AtomicOutput::AtomicOutput(fs::path target) : target_(std::move(target)) {
  fs::path dir = target_.parent_path();
  if (dir.empty()) dir = ".";
  // Same folder as the target, since a rename cannot cross file systems: "out/a.gml" gives
  // "out/.a.gml.tmp-XXXXXX".
  std::string pattern = (dir / ("." + target_.filename().string() + ".tmp-XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkstemp overwrites the X's in place, so it needs a writable, terminated buffer.
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw Error("Nie można zapisać pliku " + target_.string() + ": " + std::strerror(errno));
  ::close(fd);
  temp_ = name.data();
}

AtomicOutput::~AtomicOutput() {
  if (!committed_) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

void AtomicOutput::commit() {
  std::error_code ec;
  // mkstemp creates the file readable by the owner only; give it the usual permissions.
  fs::permissions(temp_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read, ec);
  fs::rename(temp_, target_, ec);
  if (ec) throw Error("Nie można zapisać pliku " + target_.string() + ": " + ec.message());
  committed_ = true;
}

bool same_file(const fs::path& in, const fs::path& out) {
  std::error_code ec;
  // A missing `out` gives false before equivalent is asked.
  return fs::exists(out, ec) && fs::equivalent(in, out, ec) && !ec;
}

}  // namespace terravid
