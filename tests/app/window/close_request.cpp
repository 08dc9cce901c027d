// Closes a window the way a window manager's close button does, and watches what the program does
// after it: sends WM_DELETE_WINDOW to the top-level window of WINDOW (Tk's `wm frame`), then waits
// until the process PID has ended and writes REPORT:
//   ms <milliseconds from the close to the end of the process>
//   created|deleted <tab> <name>   a file of FOLDER created or deleted after the close, in order
//   left <tab> <name>              a file in FOLDER at the end
// REPORT.watching appears once the folder is watched. With "--destroy" instead of WINDOW nothing is
// sent: the program closes itself after that file appears. Started by a test driver in the background
// (DISPLAY as the program's).
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

bool has_protocols(Display* d, Window w, Atom protocols) {
  int n = 0;
  Atom* props = XListProperties(d, w, &n);
  bool found = false;
  for (int i = 0; i < n; ++i) found = found || props[i] == protocols;
  if (props != nullptr) XFree(props);
  return found;
}

// The client window at or under `w` (a window manager's frame holds the client as a child).
Window client_window(Display* d, Window w, Atom protocols) {
  if (has_protocols(d, w, protocols)) return w;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = client_window(d, children[i], protocols);
  if (children != nullptr) XFree(children);
  return found;
}

bool send_close(Window inner) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return false;
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  // Tk names its inner window; the client window is its wrapper, under a window manager's frame if any.
  Window outer = inner;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(d, outer, &root, &parent, &children, &n) == 0) return false;
    if (children != nullptr) XFree(children);
    if (parent == root) break;
    outer = parent;
  }
  const Window w = client_window(d, outer, protocols);
  if (w == 0) return false;
  XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = protocols;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &ev);
  XSync(d, False);
  XCloseDisplay(d);
  return true;
}

// Ended, or a zombie that its parent has not reaped yet.
bool ended(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t paren = line.rfind(')');
  return paren == std::string::npos || line.substr(paren + 2, 1) == "Z";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "użycie: close-request WINDOW|--destroy PID FOLDER REPORT\n";
    return 2;
  }
  const pid_t pid = std::atoi(argv[2]);
  const fs::path folder = argv[3];
  // Watched before the close, so that nothing created after it is missed.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_DELETE) < 0) return 1;
  std::ofstream(argv[4] + std::string(".watching")).close();
  if (std::strcmp(argv[1], "--destroy") != 0 && !send_close(std::strtoul(argv[1], nullptr, 0))) return 1;
  const auto closed = std::chrono::steady_clock::now();

  std::vector<std::string> events;
  auto drain = [&] {
    alignas(inotify_event) char buf[64 * 1024];
    for (ssize_t n; (n = read(watch, buf, sizeof buf)) > 0;) {
      for (char* p = buf; p < buf + n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(p);
        if (e->len > 0) events.push_back(std::string((e->mask & IN_CREATE) != 0 ? "created\t" : "deleted\t") + e->name);
        p += sizeof(inotify_event) + e->len;
      }
    }
  };
  const auto deadline = closed + std::chrono::seconds(20);
  while (!ended(pid) && std::chrono::steady_clock::now() < deadline) {
    drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto gone = std::chrono::steady_clock::now();
  drain();

  std::ofstream report(argv[4] + std::string(".part"));
  report << "ms " << std::chrono::duration_cast<std::chrono::milliseconds>(gone - closed).count() << "\n";
  for (const std::string& event : events) report << event << "\n";
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec))
    report << "left\t" << e.path().filename().string() << "\n";
  report.close();
  // Whole or not at all for the test that waits for it.
  fs::rename(argv[4] + std::string(".part"), argv[4], ec);
  return 0;
}
