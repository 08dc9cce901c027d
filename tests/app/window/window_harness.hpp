#pragma once
// Runs the real desktop program under a virtual X display (xvfb-run -a) with a Tcl test driver, in a
// sandbox folder of its own, and hands back what the driver read from the window.
//
//   WindowSandbox box;                      // a fresh folder with a copy of terravid-desktop
//   box.write_config(R"({"licencja": "L1"})");
//   WindowRun run = box.run(R"(
//     tv::test::show
//     tv::test::put theme [ttk::style theme use]
//     tv::test::finish
//   )");
//   EXPECT_EQ(run.status, 0);
//   EXPECT_EQ(run.get("theme"), "clam");
//
// The driver is sourced after the widgets are built and the settings read; the helpers of
// driver_lib.tcl (show, wait, press, type, put, screenshot, finish, bound) come before it. The program
// runs with LANG=C.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace terravid::test {

struct ProgramRun {
  int status = -1;  // exit status; -1 when the program was killed
  bool timed_out = false;
  std::string out;
  std::string err;
};

// Runs `argv` (looked up in PATH) with `set` (NAME=VALUE) added to the environment and `unset` removed
// from it, in a process group of its own that is killed after `timeout_s` seconds (three times that in
// the sanitizer build, whose programs run slower).
ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& set = {},
                       const std::vector<std::string>& unset = {}, int timeout_s = 60);

// The xvfb-run command that starts `program` on a fresh virtual display of `screen` pixels ("WxH"), with
// the window manager openbox started first and waited for where `window_manager` holds.
std::vector<std::string> xvfb_command(const std::string& program, const std::string& screen = "1600x1000",
                                      bool window_manager = false);

// System limits that a run starts the program under, as a user without root's exemption from the thread
// limit has them: a harness running as root starts the program as a user id of its own
// (`limited_user_id`: the limit counts every thread of the user, so no other process may share it),
// with a copy of the display's cookie in the sandbox, since that user cannot read xvfb-run's X
// authority file.
struct SystemLimits {
  unsigned nproc = 0;                  // the user's processes and threads (prlimit --nproc); 0 for none
  unsigned long address_space_kb = 0;  // the address space (ulimit -v); 0 for none
  unsigned cores = 0;                  // the first this many of the cores the test may run on (taskset); 0 for all
};

struct WindowRun : ProgramRun {
  std::map<std::string, std::string> results;
  // The read-back under `key`; fails the test when the driver recorded none.
  std::string get(const std::string& key) const;
  // Every read-back and both streams, for failure messages.
  std::string dump() const;
};

class WindowSandbox {
 public:
  WindowSandbox();
  ~WindowSandbox();
  WindowSandbox(const WindowSandbox&) = delete;
  WindowSandbox& operator=(const WindowSandbox&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path program() const { return dir_ / "terravid-desktop"; }
  std::filesystem::path config() const { return dir_ / "config.json"; }
  void write_config(std::string_view bytes) const;
  // The virtual screen of the next runs, "WIDTHxHEIGHT"; 1600x1000 unless set.
  void set_screen(std::string screen) { screen_ = std::move(screen); }
  // Whether the next runs have a window manager (openbox) framing the window, as on a real desktop.
  void set_window_manager(bool on) { window_manager_ = on; }
  // The content of config.json, or none when there is no such file.
  std::optional<std::string> read_config() const;
  // The limits of the next runs; none unless set. Before each such run as root the sandbox, with
  // everything in it, is handed to the limited user: the program reads and writes only there and in the build.
  void set_limits(SystemLimits limits) { limits_ = limits; }
  // Why runs under limits cannot be made here (prlimit, setpriv or xauth missing, the limits refused,
  // the sandbox or the build out of the limited user's reach); empty when they can.
  std::string limits_unavailable() const;

  // Starts the window with `driver` and waits until it ends (or `timeout_s` passes). `env` (NAME=VALUE)
  // is added to the program's environment. The update server's address points at a closed local port
  // unless `env` names another, so that no run reaches the network.
  WindowRun run(std::string_view driver, const std::vector<std::string>& env = {}, int timeout_s = 60) const;

 private:
  std::filesystem::path dir_;
  std::string screen_ = "1600x1000";
  bool window_manager_ = false;
  SystemLimits limits_;

  // The sandbox and everything in it given to the limited user, when this process runs as root.
  void hand_to_limited_user() const;
  // A shell script in the sandbox that starts the program under limits_.
  std::filesystem::path limited_launcher() const;
};

// A copy at `to` of the generated export `name` ("<layout>-<parcels>-<seed>", made once per CTest run by
// the window_exports fixture); fails the test when the fixture did not make it.
std::filesystem::path copy_generated_export(std::string_view name, const std::filesystem::path& to);

// The driver helpers (driver_lib.tcl) followed by `driver`, as one Tcl text.
std::string driver_text(std::string_view driver);

}  // namespace terravid::test
