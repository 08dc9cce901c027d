#include "tests/app/window/window_harness.hpp"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "tests/processes.hpp"
#include "tests/test_files.hpp"

extern char** environ;

namespace terravid::test {

namespace fs = std::filesystem;

namespace {

// The first `n` of the cores this process may run on, as taskset's list ("4,5,6"); all of them when it
// may run on fewer.
std::string first_cores(unsigned n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::string list;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return "0";
  for (int cpu = 0; cpu < CPU_SETSIZE && n > 0; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (list.empty() ? "" : ",") + std::to_string(cpu);
    --n;
  }
  return list;
}

std::map<std::string, std::string> parse_results(const std::string& bytes) {
  // Records of "key <byte count>\n<bytes>\n".
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t nl = bytes.find('\n', pos);
    if (nl == std::string::npos) break;
    std::string head = bytes.substr(pos, nl - pos);
    std::size_t sp = head.rfind(' ');
    if (sp == std::string::npos) break;
    std::size_t len = std::stoul(head.substr(sp + 1));
    out[head.substr(0, sp)] = bytes.substr(nl + 1, len);
    pos = nl + 1 + len + 1;
  }
  return out;
}

bool as_root() { return ::geteuid() == 0; }

// Whether the shell command `command` succeeds; what it prints is dropped.
bool succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// How a command is run as the limited user: as a user of its own when this process is root (a thread
// limit binds no root), else as itself.
std::string as_limited_user() { return as_root() ? as_limited_user_words() : ""; }

}  // namespace

ProgramRun run_program(const std::vector<std::string>& argv, const std::vector<std::string>& set,
                       const std::vector<std::string>& unset, int timeout_s) {
  ProgramRun run;
  char out_name[] = "/tmp/terravid-run-out-XXXXXX";
  char err_name[] = "/tmp/terravid-run-err-XXXXXX";
  int out_fd = mkstemp(out_name);
  int err_fd = mkstemp(err_name);

  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    std::string name = entry.substr(0, entry.find('='));
    bool drop = false;
    for (const std::string& u : unset) drop = drop || u == name;
    for (const std::string& s : set) drop = drop || s.substr(0, s.find('=')) == name;
    if (!drop) env.push_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argp[0], &actions, &attr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(out_fd);
  close(err_fd);
  if (rc != 0) {
    run.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
  } else {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s * TERRAVID_TEST_PATIENCE);
    int status = 0;
    while (true) {
      pid_t got = waitpid(pid, &status, WNOHANG);
      if (got == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        run.timed_out = true;
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!run.timed_out && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.out = slurp(out_name);
    run.err += slurp(err_name);
  }
  unlink(out_name);
  unlink(err_name);
  return run;
}

std::vector<std::string> xvfb_command(const std::string& program, const std::string& screen, bool window_manager) {
  // -a finds a free display; starting the search at a number of our own keeps parallel tests apart. The
  // server never resets: by default it does when its last client leaves, and a client that connects
  // meanwhile (a window manager still starting) is refused.
  std::vector<std::string> command = {
      "xvfb-run", "-a", "-n", std::to_string(100 + getpid() % 800), "-s", "-screen 0 " + screen + "x24 -noreset"};
  if (window_manager) {
    // The program starts once the window manager runs its start-up command, which it does after it has
    // begun to handle events. Its check window on the root comes earlier, and a window mapped between
    // the two may wait unmanaged (openbox 3.6 leaves its map request queued until another event comes).
    command.insert(command.end(), {"sh", "-c", R"(ready=$(mktemp -d) || exit 125
openbox --sm-disable --startup "touch $ready/ready" >/dev/null 2>&1 &
wm=$!
until [ -e "$ready/ready" ]; do
  if ! kill -0 $wm 2>/dev/null; then
    echo "openbox ended before it managed windows" >&2
    rm -rf "$ready"
    exit 125
  fi
  sleep 0.05
done
rm -rf "$ready"
"$0"
status=$?
kill $wm 2>/dev/null
exit $status)"});
  }
  command.push_back(program);
  return command;
}

std::string WindowRun::get(const std::string& key) const {
  auto it = results.find(key);
  if (it == results.end()) {
    ADD_FAILURE() << "no read-back \"" << key << "\"\n" << dump();
    return {};
  }
  return it->second;
}

std::string WindowRun::dump() const {
  std::ostringstream s;
  s << "status " << status << (timed_out ? " (timed out)" : "") << "\n";
  for (const auto& [k, v] : results) s << "  " << k << " = " << v << "\n";
  s << "--- stdout:\n" << out << "--- stderr:\n" << err;
  return s.str();
}

WindowSandbox::WindowSandbox() {
  char name[] = "/tmp/terravid-window-XXXXXX";
  dir_ = mkdtemp(name);
  // The program finds config.json (and later its plugins and fonts) beside itself, so it runs from a
  // copy in a folder of its own.
  const fs::path built = TERRAVID_DESKTOP_PROGRAM;
  fs::copy_file(built, program());
  for (const char* beside : {"resources", "libterravid_raster.so"}) {
    if (fs::exists(built.parent_path() / beside)) fs::create_symlink(built.parent_path() / beside, dir_ / beside);
  }
}

WindowSandbox::~WindowSandbox() {
  if (::testing::Test::HasFailure()) {
    std::cerr << "window sandbox kept: " << dir_ << "\n";
    return;
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void WindowSandbox::write_config(std::string_view bytes) const { spill(config(), bytes); }

void WindowSandbox::hand_to_limited_user() const {
  if (!as_root()) return;
  // A link beside the program changes hands itself; what it leads to in the build is only read.
  std::vector<fs::path> paths = {dir_};
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_)) paths.push_back(e.path());
  const auto id = static_cast<uid_t>(limited_user_id());
  for (const fs::path& p : paths) {
    if (::lchown(p.c_str(), id, id) != 0) ADD_FAILURE() << "cannot give " << p << " to the limited user";
  }
}

fs::path WindowSandbox::limited_launcher() const {
  const fs::path script = dir_ / "limited-start";
  std::string text = "#!/bin/sh\n";
  if (as_root()) {
    // xvfb-run keeps the display's cookie in a folder of root's: the limited user gets a copy of its own.
    const std::string cookie = shell_quote((dir_ / "xauthority").string());
    text += "umask 077\n: > " + cookie + " || exit 125\n";
    text += "xauth -f \"$XAUTHORITY\" nlist \"$DISPLAY\" | xauth -f " + cookie + " nmerge - || exit 125\n";
    const std::string id = std::to_string(limited_user_id());
    text += "chown " + id + ":" + id + " " + cookie + " || exit 125\n";
    text += "export XAUTHORITY=" + cookie + "\n";
  }
  if (limits_.address_space_kb != 0) text += "ulimit -v " + std::to_string(limits_.address_space_kb) + " || exit 125\n";
  text += "exec " + as_limited_user();
  if (limits_.cores != 0) text += "taskset -c " + first_cores(limits_.cores) + " ";
  if (limits_.nproc != 0)
    text += "prlimit --nproc=" + std::to_string(limits_.nproc) + ":" + std::to_string(limits_.nproc) + " ";
  text += shell_quote(program().string()) + "\n";
  spill(script, text);
  fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
  return script;
}

std::string WindowSandbox::limits_unavailable() const {
  std::vector<std::string> tools = {"prlimit", "taskset"};
  if (as_root()) tools.insert(tools.end(), {"setpriv", "xauth"});
  for (const std::string& tool : tools) {
    if (!succeeds("command -v " + tool)) return tool + " is missing";
  }
  hand_to_limited_user();
  // Lowering both is allowed to any user; a container may forbid even that.
  if (!succeeds(as_limited_user() + "sh -c " + shell_quote("ulimit -v 450000 && exec prlimit --nproc=1:1 true"))) {
    return "the limits cannot be set here";
  }
  std::string reach = "test -x " + shell_quote(program().string()) + " && test -w " + shell_quote(dir_.string());
  for (const char* beside : {"resources", "libterravid_raster.so"}) {
    if (fs::exists(dir_ / beside)) reach += " && test -r " + shell_quote((dir_ / beside).string());
  }
  if (!succeeds(as_limited_user() + "sh -c " + shell_quote(reach))) {
    return "the sandbox or the build is out of the limited user's reach";
  }
  return "";
}

std::optional<std::string> WindowSandbox::read_config() const {
  if (!fs::is_regular_file(config())) return std::nullopt;
  return slurp(config());
}

fs::path copy_generated_export(std::string_view name, const fs::path& to) {
  const fs::path from = fs::path(TERRAVID_WINDOW_EXPORTS) / (std::string(name) + ".gml");
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  EXPECT_FALSE(ec) << "no generated export " << from
                   << " (the CTest fixture window_exports makes it): " << ec.message();
  return to;
}

std::string driver_text(std::string_view driver) {
  return slurp(TERRAVID_DRIVER_LIB) + "\n" + std::string(driver) + "\n";
}

WindowRun WindowSandbox::run(std::string_view driver, const std::vector<std::string>& env, int timeout_s) const {
  const fs::path driver_file = dir_ / "driver.tcl";
  const fs::path results_file = dir_ / "results";
  spill(driver_file, driver_text(driver));
  fs::remove(results_file);
  WindowRun run;
  std::vector<std::string> set = {"TERRAVID_TEST_DRIVER=" + driver_file.string(),
                                  "TV_TEST_RESULTS=" + results_file.string(),
                                  "LANG=C",
                                  "LC_ALL=C",
                                  "TERRAVID_UPDATE_BASE_URL=https://127.0.0.1:9",
                                  "TV_TEST_PATIENCE=" + std::to_string(TERRAVID_TEST_PATIENCE)};
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(set, [&](const std::string& s) { return s.starts_with(name); });
    set.push_back(e);
  }
  std::string start = program().string();
  if (limits_.nproc != 0 || limits_.address_space_kb != 0 || limits_.cores != 0) {
    start = limited_launcher().string();
    hand_to_limited_user();
  }
  static_cast<ProgramRun&>(run) = run_program(xvfb_command(start, screen_, window_manager_), set, {}, timeout_s);
  if (fs::exists(results_file)) run.results = parse_results(slurp(results_file));
  return run;
}

}  // namespace terravid::test
