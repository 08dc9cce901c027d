#pragma once
// Programs and child processes that tests run, and what they print.
#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_files.hpp"

namespace terravid {

// `s` as one word of the shell.
inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct ProgramRun {
  int status = -1;  // -1 when a signal ended it
  std::string out, err;
};

// Runs `program` with `args` in the folder `dir`, after the shell commands `before` when there are any;
// its status, standard output and error stream. The streams pass through the files ".out" and ".err" of
// `dir`, removed again.
inline ProgramRun run_program(const std::filesystem::path& dir, const std::string& program,
                              const std::vector<std::string>& args, const std::string& before = "") {
  std::string cmd = "cd " + shell_quote(dir.string()) + " || exit 1; ";
  if (!before.empty()) cmd += before + "; ";
  cmd += "exec " + shell_quote(program);
  for (const std::string& a : args) cmd += " " + shell_quote(a);
  cmd += " >" + shell_quote((dir / ".out").string()) + " 2>" + shell_quote((dir / ".err").string());
  const int rc = std::system(cmd.c_str());
  ProgramRun r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = slurp(dir / ".out");
  r.err = slurp(dir / ".err");
  std::filesystem::remove(dir / ".out");
  std::filesystem::remove(dir / ".err");
  return r;
}

struct ChildRun {
  int status = -1;  // the status `body` gave; -1 when a signal ended the child
  std::string err;  // what it printed on its error stream
};

// Runs `body` in a child process whose error stream goes to a file, so that what libraries print there
// can be read; whatever `body` changes in the process stays in the child.
inline ChildRun run_in_child(const std::function<int()>& body) {
  const std::filesystem::path err = temp_dir() / ("child-" + std::to_string(::getpid()) + ".err");
  ChildRun r;
  const pid_t pid = ::fork();
  if (pid < 0) return r;
  if (pid == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  r.err = slurp(err);
  std::filesystem::remove(err);
  return r;
}

namespace detail {

// Whether `uid` maps into this process's user namespace (every id does outside a container).
inline bool uid_mapped(unsigned long uid) {
  std::ifstream map("/proc/self/uid_map");
  unsigned long inside = 0, outside = 0, count = 0;
  while (map >> inside >> outside >> count) {
    if (uid >= inside && uid - inside < count) return true;
  }
  return false;
}

// Whether some process of the machine runs with `uid` as its real user id.
inline bool uid_in_use(unsigned long uid) {
  std::error_code ec;
  for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(e.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("Uid:", 0) != 0) continue;
      unsigned long real = 0;
      std::istringstream(line.substr(4)) >> real;
      if (real == uid) return true;
      break;
    }
  }
  return false;
}

}  // namespace detail

// The user id that a test running as root gives a program it runs under a thread limit. The kernel
// counts every thread of that user against the limit, so the id is one no account has and no process
// of the machine uses: derived from this test process's id, which no other test process shares at the
// same time. Falls back to "nobody" (65534) where no such id can be had.
inline unsigned long limited_user_id() {
  static const unsigned long uid = [] {
    constexpr unsigned long kBase = 3'000'000'000UL;
    for (unsigned long step = 0; step < 64; ++step) {
      const unsigned long candidate = kBase + static_cast<unsigned long>(::getpid()) * 64 + step;
      if (candidate > 4'000'000'000UL) break;
      if (detail::uid_mapped(candidate) && ::getpwuid(static_cast<uid_t>(candidate)) == nullptr &&
          !detail::uid_in_use(candidate)) {
        return candidate;
      }
    }
    return 65534UL;
  }();
  return uid;
}

// The words that run a command as the limited user: `setpriv` to `limited_user_id`, its own group and no
// other groups, followed by a space.
inline std::string as_limited_user_words() {
  const std::string id = std::to_string(limited_user_id());
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups ";
}

}  // namespace terravid
