#include "terravid/base/atomic_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "terravid/base/error.hpp"

namespace terravid {

namespace fs = std::filesystem;

AtomicOutput::~AtomicOutput() {
  if (!committed_) {
    std::error_code ec;
    fs::remove(temp_, ec);
  }
}

namespace {

// A fresh empty file beside `target` named after it; throws Error when none can be made.
fs::path make_temp_beside(const fs::path& target, const char* kind) {
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string pattern = (dir / ("." + target.filename().string() + kind + "XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) throw Error("Nie można zapisać pliku " + target.string() + ": " + std::strerror(errno));
  ::close(fd);
  return name.data();
}

[[noreturn]] void replace_failed(const fs::path& target, const std::error_code& ec) {
  throw Error("Nie można zapisać pliku " + target.string() + ": " + ec.message());
}

}  // namespace

AtomicOutput::AtomicOutput(fs::path target) : target_(std::move(target)), temp_(make_temp_beside(target_, ".tmp-")) {}

void AtomicOutput::commit() {
  std::error_code ec;
  // mkstemp creates the file readable by the owner only; give it the usual permissions.
  fs::permissions(temp_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read, ec);
  fs::rename(temp_, target_, ec);
  if (ec) replace_failed(target_, ec);
  committed_ = true;
}

void AtomicOutput::commit_all(const std::vector<AtomicOutput*>& outputs) {
  // backups[i]: where the old target i went, empty when there was none.
  std::vector<fs::path> backups(outputs.size());
  std::size_t done = 0;  // outputs whose new content is in place
  auto roll_back = [&] {
    std::error_code ignored;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (!backups[i].empty()) {
        fs::rename(backups[i], outputs[i]->target_, ignored);
      } else if (i < done) {
        fs::remove(outputs[i]->target_, ignored);
      }
    }
  };

  std::error_code ec;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const fs::path& target = outputs[i]->target_;
    if (!fs::exists(target, ec)) continue;
    fs::path aside;
    try {
      aside = make_temp_beside(target, ".old-");
    } catch (const Error&) {
      roll_back();
      throw;
    }
    // Renaming onto the fresh file also fails for a folder, which is never moved aside.
    fs::rename(target, aside, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove(aside, ignored);
      roll_back();
      replace_failed(target, ec);
    }
    backups[i] = aside;
  }
  for (; done < outputs.size(); ++done) {
    try {
      outputs[done]->commit();
    } catch (const Error&) {
      roll_back();
      throw;
    }
  }
  for (const fs::path& b : backups) {
    if (!b.empty()) fs::remove(b, ec);
  }
}

bool same_file(const fs::path& in, const fs::path& out) {
  std::error_code ec;
  return fs::exists(out, ec) && fs::equivalent(in, out, ec) && !ec;
}

}  // namespace terravid
