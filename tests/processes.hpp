#pragma once
// Programs and child processes that tests run, and what they print.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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

}  // namespace terravid
