#include "app/logic/start_program.hpp"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "terravid/base/error.hpp"
#include "terravid/base/io_error.hpp"
#include "terravid/base/text.hpp"
#include "terravid/base/threads.hpp"

extern char** environ;

namespace terravid::app {

namespace {

// Why posix_spawnp failed, in the words of a user who wanted the program started.
std::string spawn_reason(int err) {
  switch (err) {
    case ENOENT:
      return "nie ma go w systemie";
    case EACCES:
    case EPERM:
      return "brak uprawnień do jego uruchomienia";
    case EAGAIN:
      return "system nie pozwala temu użytkownikowi na więcej procesów";
    case ENOMEM:
      return "za mało pamięci";
    default:
      return io_reason(IoCause::other, false, err);
  }
}

}  // namespace

void start_program(const std::vector<std::string>& argv) {
  if (argv.empty()) throw Error("Nie podano programu do uruchomienia.");
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (const int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ); err != 0)
    throw Error("Nie można uruchomić programu " + quoted(argv[0]) + ": " + spawn_reason(err) + ".");
  // Reaped on a thread of its own, so that the event loop never waits for the program; started outside
  // the room a reservation saw for a library's threads.
  try {
    const ThreadReservation starting(0);
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // The program runs all the same: with no thread to be had, it is reaped once this one ends.
  }
}

}  // namespace terravid::app
