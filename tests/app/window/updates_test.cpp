// The update checks, the offer, the download and its report, driven in the running window against a
// loopback HTTPS update server.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/app/window/window_harness.hpp"
#include "tests/support/https_test_server.hpp"
#include "tests/support/sha256.hpp"
#include "tests/test_files.hpp"

namespace terravid::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_https::HttpsTestServer;
using test_https::Reply;
using test_https::TestCa;

// Driver helpers: waiting for a condition, and answering message boxes in order as they open. Boxes are
// answered from timers, because a box runs its own nested event loop under whatever waits.
constexpr std::string_view HELPERS = R"TCL(
namespace eval ::upd { variable queue {}; variable last {}; variable titles {}; variable before {} }
proc ::upd::until {cond {ms 15000}} {
  set end [expr {[clock milliseconds] + [tv::test::bound $ms]}]
  while {![uplevel #0 [list expr $cond]]} {
    if {[clock milliseconds] > $end} { tv::test::put "timed out" $cond; return 0 }
    tv::test::wait 20
  }
  return 1
}
# Answers the next boxes: pairs of a read-back key and the button to press. The title of each box goes
# to ::upd::titles; ::upd::before holds scripts by read-back key, each run in its box before it is
# answered.
proc ::upd::answers {args} {
  variable queue $args
  after 20 ::upd::poll
}
proc ::upd::poll {} {
  variable queue
  variable last
  variable titles
  variable before
  if {![llength $queue]} return
  set w .__tk__messagebox
  if {[winfo exists $w] && [winfo ismapped $w] && [winfo id $w] ne $last} {
    lappend titles [wm title $w]
    set queue [lassign $queue key button]
    if {[dict exists $before $key]} {
      set script [dict get $before $key]
      dict unset before $key
      uplevel #0 $script
    }
    set buttons {}
    foreach b {yes no ok cancel} { if {[winfo exists $w.$b]} { lappend buttons $b } }
    tv::test::put $key [list [wm title $w] [$w.bitmap cget -image] $buttons]
    tv::test::put "$key text" [tv::test::box_text $w]
    set last [winfo id $w]
    $w.$button invoke
  }
  after 20 ::upd::poll
}
# Writes the read-backs as finish does, without ending the program.
proc ::upd::write_results {} {
  rename ::destroy ::upd::real_destroy
  proc ::destroy args {}
  tv::test::finish
  rename ::destroy {}
  rename ::upd::real_destroy ::destroy
}
# Milliseconds since the program started, from the kernel's clock, which its timers cannot precede.
proc ::upd::age_ms {} {
  set f [open /proc/[pid]/stat]
  set stat [read $f]
  close $f
  # The fields after the command name, which is in parentheses; the start time is the 22nd field.
  set start [lindex [string range $stat [expr {[string last ")" $stat] + 2}] end] 19]
  set f [open /proc/uptime]
  set up [lindex [read $f] 0]
  close $f
  return [expr {round($up * 1000 - $start * 1000.0 / [exec getconf CLK_TCK])}]
}
# Waits until the download window `w` shows bytes received: the download is under way.
proc ::upd::downloading {w} {
  ::upd::until [string map [list @w [list $w]] {[winfo exists @w] && [string match *MB* [@w.lbl cget -text]]}]
}
# The connections the update server has taken so far in the test.
proc ::upd::connections {} {
  set f [file join [file dirname [info nameofexecutable]] connections]
  if {![file exists $f]} { return 0 }
  set c [open $f]
  set n [read $c]
  close $c
  return $n
}
proc ::upd::toplevels {} {
  lmap w [winfo children .] { expr {[winfo toplevel $w] eq $w && [winfo ismapped $w] ? $w : [continue]} }
}
)TCL";

// A box breaks a word wider than its line (a long version, a path) after a letter: its text is the one
// expected but for that one break.
void expect_box_text(std::string got, std::string want) {
  const auto breaks = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  EXPECT_LE(breaks(got), breaks(want) + 1) << got;
  std::erase(got, '\n');
  std::erase(want, '\n');
  EXPECT_EQ(got, want);
}

std::string installer_bytes(std::size_t n) {
  std::string out(n, '\0');
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>((i * 131 + 7) % 251);
  return out;
}

constexpr const char* kManifest = "/Terravid/latest.json";
constexpr const char* kInstaller = "/Terravid/Terravid-Setup-v1.8.0.exe";
constexpr const char* kAutoOff = R"({"auto_update_check": false})";
const std::string kTail =
    "\n\nPobrać instalator teraz?\nProgram pobierze instalator, sprawdzi jego sumę kontrolną i wskaże plik do "
    "uruchomienia.\n(Nie — otworzę stronę pobierania w przeglądarce.)";

// A sandboxed window, a loopback update server it trusts, a temporary folder of its own and a fake
// xdg-open that notes its arguments instead of opening a browser.
class UpdateWindow : public ::testing::Test {
 protected:
  UpdateWindow() : ca_("Testowy serwer aktualizacji"), server_(ca_.issue("127.0.0.1")) {
    ca_.write(box_.dir() / "ca.pem");
    fs::create_directory(tmp());
    fs::create_directory(box_.dir() / "bin");
    const fs::path fake = box_.dir() / "bin" / "xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \""
                        << (box_.dir() / "browser.log").string() << "\"\n";
    fs::permissions(fake, fs::perms::owner_all);
  }

  fs::path tmp() const { return box_.dir() / "tmp"; }

  // `env` (NAME=VALUE) is added to the program's environment.
  WindowRun run(std::string_view driver, std::vector<std::string> env = {}) const {
    const char* path = std::getenv("PATH");
    env.insert(env.end(), {"TERRAVID_UPDATE_BASE_URL=" + server_.base_url(),
                           "TERRAVID_UPDATE_CA_FILE=" + (box_.dir() / "ca.pem").string(), "TMPDIR=" + tmp().string(),
                           "PATH=" + (box_.dir() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")});
    // The server's count of connections, in a file the driver reads (::upd::connections) while it runs.
    std::atomic<bool> ended{false};
    std::thread watch([&] {
      for (int last = -1; !ended; std::this_thread::sleep_for(20ms)) {
        if (const int n = server_.connections(); n != last) {
          spill(box_.dir() / "connections.part", std::to_string(n));
          fs::rename(box_.dir() / "connections.part", box_.dir() / "connections");
          last = n;
        }
      }
    });
    WindowRun r = box_.run(std::string(HELPERS) + std::string(driver), env);
    ended = true;
    watch.join();
    return r;
  }

  // The addresses that xdg-open was given, one a line.
  std::string browser_calls() const { return slurp(box_.dir() / "browser.log"); }

  // The download folders made in the temporary folder and the files in each.
  std::vector<std::vector<std::string>> download_dirs(std::vector<fs::path>* dirs = nullptr) const {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : fs::directory_iterator(tmp())) {
      if (!entry.path().filename().string().starts_with("terravid-update-")) continue;
      EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all, fs::perms::owner_all);
      std::vector<std::string> names;
      for (const auto& f : fs::directory_iterator(entry.path())) names.push_back(f.path().filename().string());
      std::sort(names.begin(), names.end());
      out.push_back(names);
      if (dirs) dirs->push_back(entry.path());
    }
    return out;
  }

  std::string manifest(const std::string& version, const std::string& sha256 = "",
                       const std::string& notes = "Nowy wydruk.\nSzybsze wczytywanie.") const {
    nlohmann::json m = {{"version", version}, {"url", server_.url(kInstaller)}};
    if (!notes.empty()) m["notes"] = notes;
    if (!sha256.empty()) m["sha256"] = sha256;
    return m.dump();
  }

  WindowSandbox box_;
  TestCa ca_;
  HttpsTestServer server_;
};

// The manual check always reports: the question for a newer version (No opens the download page), the
// information for the current one, the warning when there is no manifest.
TEST_F(UpdateWindow, ManualCheckReportsEachOutcome) {
  struct Case {
    std::string name;
    std::optional<std::string> manifest;  // none: the server has none (404)
    std::string answer;
    std::string box;
    std::string text;
    std::string status;
    bool browser;
  };
  const std::vector<Case> cases = {
      {"update", manifest("1.8.0"), "no", "{Aktualizacja dostępna} ::tk::icons::question {yes no}",
       "Dostępna nowa wersja: 1.8.0\nMasz zainstalowaną: 1.7.0\n\nNowości:\nNowy wydruk.\nSzybsze wczytywanie." + kTail,
       "Dostępna aktualizacja 1.8.0", true},
      {"current", R"({"version": "1.7.0"})", "ok", "Aktualizacje ::tk::icons::information ok",
       "Masz najnowszą wersję (1.7.0).", "Masz najnowszą wersję.", false},
      {"error", std::nullopt, "ok", "Aktualizacje ::tk::icons::warning ok",
       "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.",
       "Nie udało się sprawdzić aktualizacji.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_.write_config(kAutoOff);
    fs::remove(box_.dir() / "browser.log");
    const int before = server_.connections();
    server_.serve(kManifest, c.manifest ? Reply(*c.manifest) : Reply("", 404));
    WindowRun r = run("set answer " + c.answer + R"TCL(
      tv::test::show
      ::upd::answers box $answer
      .actions.updates invoke
      tv::test::put checking [.actions.status cget -text]
      ::upd::until {[llength $::upd::queue] == 0}
      tv::test::wait 100
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("checking"), "Sprawdzanie aktualizacji…");
    EXPECT_EQ(r.get("box"), c.box);
    EXPECT_EQ(r.get("box text"), c.text);
    EXPECT_EQ(r.get("status"), c.status);
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_EQ(server_.connections() - before, 1);
    if (c.browser) {
      EXPECT_TRUE(eventually([&] { return !browser_calls().empty(); }));
      EXPECT_EQ(browser_calls(), server_.base_url() + "/Terravid/\n");
    } else {
      EXPECT_FALSE(fs::exists(box_.dir() / "browser.log"));
    }
    // Answering No silences nothing.
    EXPECT_EQ(box_.read_config(), kAutoOff);
    EXPECT_TRUE(download_dirs().empty());
  }
}

// At start the silent check shows nothing unless there is a newer version: with "przy starcie" cleared
// it does not even connect; with the running version, an older one or no usable manifest it reads the
// manifest once and leaves the status line as it was.
TEST_F(UpdateWindow, StartCheckShowsNothingWithoutAnOffer) {
  struct Case {
    std::string name;
    std::optional<std::string> config;
    Reply manifest;
    int connections;
  };
  const std::vector<Case> cases = {
      {"box cleared, newer version", kAutoOff, Reply(manifest("1.8.0")), 0},
      {"running version", std::nullopt, Reply(R"({"version": "1.7.0"})"), 1},
      {"older version", R"({"auto_update_check": true})", Reply(manifest("1.6.9")), 1},
      {"no manifest", std::nullopt, Reply("", 404), 1},
      {"not JSON", std::nullopt, Reply(R"({"version": "1.8.0")"), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    if (c.config) box_.write_config(*c.config);
    server_.serve(kManifest, c.manifest);
    const int before = server_.connections();
    // A check that is due is waited for, and then given time to end; where none is, the start is
    // given the time a check takes.
    WindowRun r = run("set due " + std::to_string(before + c.connections) + R"TCL(
      tv::test::show
      if {$due > [::upd::connections]} {
        ::upd::until {[::upd::connections] >= $due}
        tv::test::wait [tv::test::bound 2000]
      } else {
        tv::test::wait 2500
      }
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("status"), "Gotowe.");
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_EQ(server_.connections() - before, c.connections);
    EXPECT_EQ(box_.read_config(), c.config);
  }
}

// 1500 ms after start the silent check opens the offer; ticking "Nie przypominaj…" and Escape write the
// version to config.json. The next start checks again and shows nothing, while a manual check still
// offers that version.
TEST_F(UpdateWindow, SilentCheckOffersAVersionUntilItIsSilenced) {
  server_.serve(kManifest, Reply(manifest("1.8.0")));
  WindowRun first = run(R"TCL(
    tv::test::show
    ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
    tv::test::put "not before 1500 ms" [expr {[::upd::age_ms] >= 1500}]
    set o .update_offer
    set f $o.body
    tv::test::put window [list [wm title $o] [wm transient $o] [wm resizable $o] [grab current]]
    tv::test::put status [.actions.status cget -text]
    tv::test::put new [list [$f.new cget -text] [$f.new cget -font]]
    tv::test::put have [$f.have cget -text]
    set t $f.notes.text
    tv::test::put notes [list [$f.notes cget -text] [$t get 1.0 end-1c] [$t cget -state] [$t cget -width] [$t cget -height] [$t cget -wrap]]
    tv::test::put order [pack slaves $f]
    tv::test::put buttons [lmap b [pack slaves $f.buttons] { $b cget -text }]
    tv::test::put skip [list [$f.skip cget -text] [set [$f.skip cget -variable]]]
    tv::test::put "config before" [file exists [file join [file dirname [info nameofexecutable]] config.json]]
    tv::test::press $f.skip
    focus -force $f.skip
    update
    event generate $f.skip <KeyPress-Escape>
    update
    tv::test::put "after escape" [winfo exists $o]
    tv::test::finish
  )TCL");
  ASSERT_EQ(first.status, 0) << first.dump();
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.get("not before 1500 ms"), "1");
  EXPECT_EQ(first.get("window"), "{Dostępna aktualizacja} . {0 0} {}");
  EXPECT_EQ(first.get("status"), "Dostępna aktualizacja 1.8.0");
  EXPECT_EQ(first.get("new"), "{Jest nowsza wersja: 1.8.0} {{Segoe UI} 11 bold}");
  EXPECT_EQ(first.get("have"), "Masz zainstalowaną: 1.7.0");
  EXPECT_EQ(first.get("notes"), "{Co nowego} {Nowy wydruk.\nSzybsze wczytywanie.} disabled 60 8 word");
  EXPECT_EQ(first.get("order"),
            ".update_offer.body.new .update_offer.body.have .update_offer.body.notes .update_offer.body.skip "
            ".update_offer.body.buttons");
  EXPECT_EQ(first.get("buttons"), "{Pobierz i zainstaluj} Później");
  EXPECT_EQ(first.get("skip"), "{Nie przypominaj mi o tej wersji} 0");
  EXPECT_EQ(first.get("config before"), "0");
  EXPECT_EQ(first.get("after escape"), "0");
  ASSERT_TRUE(box_.read_config());
  EXPECT_NE(box_.read_config()->find("\"update_skip_version\": \"1.8.0\""), std::string::npos) << *box_.read_config();
  EXPECT_NE(box_.read_config()->find("\"auto_update_check\": true"), std::string::npos);
  EXPECT_EQ(server_.connections(), 1);
  const std::optional<std::string> silenced = box_.read_config();

  // The manual check comes first and has ended (its question answered) when the silent check falls
  // due: a press during the silent check's reading would make it report, with no check of its own.
  WindowRun second = run(R"TCL(
    tv::test::show
    ::upd::answers box no
    .actions.updates invoke
    ::upd::until {[llength $::upd::queue] == 0}
    tv::test::put status [.actions.status cget -text]
    ::tv::silent_check_due
    ::upd::until {[::upd::connections] >= 3}
    # An offer would come after the reading, which nothing shows the end of.
    tv::test::wait [tv::test::bound 2000]
    tv::test::put "silent check" [::upd::toplevels]
    tv::test::finish
  )TCL",
                         {"TERRAVID_TEST_HOLD_SILENT_CHECK=1"});
  ASSERT_EQ(second.status, 0) << second.dump();
  EXPECT_EQ(second.get("box"), "{Aktualizacja dostępna} ::tk::icons::question {yes no}");
  EXPECT_EQ(second.get("status"), "Dostępna aktualizacja 1.8.0");
  EXPECT_EQ(second.get("silent check"), "");
  EXPECT_EQ(server_.connections(), 3);
  EXPECT_EQ(box_.read_config(), silenced);
}

// The offer closed without installing: unticked "Później" writes nothing, the ticked box and the close
// box silence the version. Without notes there is no "Co nowego" frame.
TEST_F(UpdateWindow, AnOfferClosedWithoutInstallingSilencesTheVersionOnlyWhenTicked) {
  struct Case {
    std::string name;
    bool tick;
    std::string how;
    std::string notes;
    std::string order;
    bool silenced;
  };
  const std::vector<Case> cases = {
      {"unticked, Później, no notes", false, "later", "", "new have skip buttons", false},
      {"ticked, close box", true, "close box", "Poprawki.", "new have notes skip buttons", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    server_.serve(kManifest, Reply(manifest("1.8.0", "", c.notes)));
    WindowRun r = run("set tick " + std::to_string(c.tick) + "; set how {" + c.how + R"TCL(}
      tv::test::show
      ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
      set f .update_offer.body
      tv::test::put order [lmap w [pack slaves $f] { winfo name $w }]
      if {$tick} { tv::test::press $f.skip }
      if {$how eq "later"} {
        tv::test::press $f.buttons.later
      } else {
        uplevel #0 [wm protocol .update_offer WM_DELETE_WINDOW]
      }
      update
      tv::test::put open [winfo exists .update_offer]
      tv::test::put status [.actions.status cget -text]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("order"), c.order);
    EXPECT_EQ(r.get("open"), "0");
    EXPECT_EQ(r.get("status"), "Dostępna aktualizacja 1.8.0");
    if (c.silenced) {
      ASSERT_TRUE(box_.read_config());
      EXPECT_NE(box_.read_config()->find("\"update_skip_version\": \"1.8.0\""), std::string::npos)
          << *box_.read_config();
    } else {
      EXPECT_FALSE(box_.read_config());
    }
    EXPECT_TRUE(download_dirs().empty());
  }
}

// The offer's "Pobierz i zainstaluj" opens the modal progress window; the first block is painted (with
// a total determinate, without one or with one that is not a number indeterminate and only the
// megabytes received), and "Anuluj" or the
// close box stop the download while the server holds the rest: the window stays until it has stopped, and
// then closes with the cancelled status, no box, no file and no download folder. Installing silences
// nothing.
TEST_F(UpdateWindow, ProgressWindowShowsTheBlocksAndCancels) {
  const std::string body = installer_bytes(262144 + 8);
  server_.serve(kManifest, Reply(manifest("1.8.0", sha256_hex(body))));
  struct Case {
    std::string how;
    std::optional<std::string> content_length;  // unset: the body's size; "": none
    std::string painted;
  };
  const std::vector<Case> cases = {
      {"button", std::nullopt, "{0.2 MB z 0.3 MB} determinate 99.997"},
      {"close box", "", "{0.2 MB} indeterminate 0.000"},
      {"button", "dużo", "{0.2 MB} indeterminate 0.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how + " " + c.content_length.value_or("size"));
    // The rest is never sent: the cancel comes however long the first block takes to be painted.
    Reply slow(body);
    slow.drip_from = 262144;
    slow.held_until = box_.dir() / "never";
    slow.content_length = c.content_length;
    server_.serve(kInstaller, slow);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    WindowRun r = run("set how {" + c.how + R"TCL(}
      tv::test::show
      ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
      tv::test::press .update_offer.body.skip
      tv::test::press .update_offer.body.buttons.install
      set w .update_download1
      tv::test::put offer [winfo exists .update_offer]
      ::upd::until {[winfo ismapped $w] && [grab current] eq $w}
      tv::test::put window [list [wm title $w] [wm transient $w] [wm resizable $w] [grab current] [grab status $w]]
      tv::test::put head [$w.head cget -text]
      tv::test::put bar [list [$w.bar cget -length] [$w.bar cget -maximum]]
      tv::test::put order [lmap c [pack slaves $w] { winfo name $c }]
      tv::test::put cancel [$w.cancel cget -text]
      ::upd::until {[string match *MB* [$w.lbl cget -text]]}
      tv::test::put painted [list [$w.lbl cget -text] [$w.bar cget -mode] [format %.3f [$w.bar cget -value]]]
      if {$how eq "button"} {
        tv::test::press $w.cancel
      } else {
        uplevel #0 [wm protocol $w WM_DELETE_WINDOW]
      }
      update
      tv::test::put "after cancel" [winfo exists $w]
      ::upd::until {![winfo exists $w]}
      tv::test::wait 100
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::put grab [grab current]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("offer"), "0");
    EXPECT_EQ(r.get("window"), "{Pobieranie aktualizacji} . {0 0} .update_download1 local");
    EXPECT_EQ(r.get("head"), "Pobieranie wersji 1.8.0…");
    EXPECT_EQ(r.get("bar"), "380 100");
    EXPECT_EQ(r.get("order"), "head bar lbl cancel");
    EXPECT_EQ(r.get("cancel"), "Anuluj");
    EXPECT_EQ(r.get("painted"), c.painted);
    EXPECT_EQ(r.get("after cancel"), "1");
    EXPECT_EQ(r.get("status"), "Pobieranie aktualizacji anulowane.");
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_EQ(r.get("grab"), "");
    EXPECT_FALSE(box_.read_config());
    EXPECT_TRUE(download_dirs().empty());
    fs::remove_all(tmp());
    fs::create_directory(tmp());
  }
}

// What follows the manual check's Yes: a verified installer is kept and named as the file to start, for
// this system does not start it, and nothing asks whether to; an installer without a checksum is kept with
// a warning; a mismatch removes the file and its folder and offers the download page; a manifest without
// an installer address gives only the warning. Nothing is ever started but the browser.
TEST_F(UpdateWindow, DownloadOutcomesKeepTheInstallerAndNeverStartIt) {
  const std::string body = installer_bytes(600000);
  const std::string good = sha256_hex(body);
  const std::string bad = sha256_hex("inny plik");
  server_.serve(kInstaller, Reply(body));
  struct Case {
    std::string name;
    std::string sha256;
    std::string answers;             // after the question's "yes"
    std::vector<std::string> boxes;  // title, icon, buttons of each box after the question
    std::vector<std::string> texts;  // "{path}" stands for the installer's path in „…"
    std::string status;
    bool kept;
    bool browser;
    std::optional<std::string> manifest;  // none: the installer's address, c.sha256 and no notes
  };
  const std::string mismatch =
      "Pobrany plik nie zgadza się z sumą kontrolną z serwera — mógł zostać uszkodzony podczas pobierania lub "
      "podmieniony. Instalacja przerwana; pobierz instalator ręcznie ze strony.";
  const std::vector<Case> cases = {
      {"verified",
       good,
       "b1 ok",
       {"Aktualizacja ::tk::icons::information ok"},
       {"Pobrano instalator wersji 1.8.0.\nPlik zweryfikowany sumą kontrolną z serwera.\n\nProgram nie uruchamia "
        "instalatora (to program dla systemu Windows) — uruchom go sam.\n\nPlik: {path}"},
       "Instalator pobrany: {path}",
       true,
       false,
       std::nullopt},
      {"no checksum",
       "",
       "b1 ok",
       {"Aktualizacja ::tk::icons::warning ok"},
       {"UWAGA: serwer nie podał sumy kontrolnej — pliku nie zweryfikowano."},
       "Instalator pobrany: {path}",
       true,
       false,
       std::nullopt},
      {"checksum mismatch",
       bad,
       "b1 yes",
       {"Aktualizacja ::tk::icons::warning {yes no}"},
       {mismatch + "\n\nOtworzyć stronę pobierania w przeglądarce?"},
       "Nie udało się pobrać aktualizacji.",
       false,
       true,
       std::nullopt},
      {"no address",
       good,
       "b1 ok",
       {"Aktualizacja ::tk::icons::warning ok"},
       {"Manifest nie zawiera adresu pobierania."},
       "Dostępna aktualizacja 1.8.0",
       false,
       false,
       nlohmann::json{{"version", "1.8.0"}, {"sha256", good}}.dump()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_.write_config(kAutoOff);
    fs::remove(box_.dir() / "browser.log");
    server_.serve(kManifest, Reply(c.manifest ? *c.manifest : manifest("1.8.0", c.sha256, "")));
    const std::size_t requests_before = server_.requests().size();
    WindowRun r = run("set answers {" + c.answers + R"TCL(}
      tv::test::show
      ::upd::answers question yes {*}$answers
      .actions.updates invoke
      ::upd::until {[llength $::upd::queue] == 0}
      tv::test::wait 100
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("question text"), "Dostępna nowa wersja: 1.8.0\nMasz zainstalowaną: 1.7.0" + kTail);

    std::vector<fs::path> dirs;
    const auto files = download_dirs(&dirs);
    ASSERT_EQ(files.size(), c.kept ? 1u : 0u);
    const fs::path installer = c.kept ? dirs[0] / "Terravid-Setup-v1.8.0.exe" : fs::path();
    auto with_path = [&](std::string text) {
      if (auto at = text.find("{path}"); at != std::string::npos) text.replace(at, 6, "„" + installer.string() + "\"");
      return text;
    };
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
      const std::string key = "b" + std::to_string(i + 1);
      EXPECT_EQ(r.get(key), c.boxes[i]);
      EXPECT_EQ(r.get(key + " text"), with_path(c.texts[i]));
    }
    EXPECT_EQ(r.get("status"), with_path(c.status));
    EXPECT_EQ(r.get("toplevels"), "");
    if (c.kept) {
      EXPECT_EQ(files[0], std::vector<std::string>{"Terravid-Setup-v1.8.0.exe"});
      EXPECT_EQ(slurp(installer), body);
      EXPECT_EQ(fs::status(installer).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    const std::vector<test_https::Request> requests = server_.requests();
    const auto installer_requests =
        std::count_if(requests.begin() + static_cast<std::ptrdiff_t>(requests_before), requests.end(),
                      [](const test_https::Request& q) { return q.target == kInstaller; });
    EXPECT_EQ(installer_requests, c.manifest ? 0 : 1);
    if (c.browser) {
      EXPECT_TRUE(eventually([&] { return !browser_calls().empty(); }));
      EXPECT_EQ(browser_calls(), server_.base_url() + "/Terravid/\n");
    } else {
      EXPECT_FALSE(fs::exists(box_.dir() / "browser.log"));
    }
    fs::remove_all(tmp());
    fs::create_directory(tmp());
  }
}

// A manifest's version and notes with a direction override, controls and CR LF show cleaned in every
// copy the window draws, as the installer's file name has the version: the question, the box after the
// download and the status line.
TEST_F(UpdateWindow, TextsOfTheManifestShowNoControlCharacter) {
  const std::string body = installer_bytes(300000);
  server_.serve(kInstaller, Reply(body));
  const std::string notes = "\x1b[31mczerwony\x1b[0m\r\nNUL:" + std::string(1, '\0') + "koniec\r\n\r\nBEL\a";
  server_.serve(kManifest, Reply(manifest("10.0.0-beta+\u202eexe.txt\a", sha256_hex(body), notes)));
  box_.write_config(kAutoOff);
  WindowRun r = run(R"TCL(
    tv::test::show
    dict set ::upd::before question {tv::test::put "asking status" [.actions.status cget -text]}
    ::upd::answers question yes done ok
    .actions.updates invoke
    ::upd::until {[llength $::upd::queue] == 0}
    tv::test::wait 100
    tv::test::put status [.actions.status cget -text]
    tv::test::finish
  )TCL");
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.err, "");
  const std::string ver = "10.0.0-beta+_exe.txt_";
  EXPECT_EQ(r.get("question text"), "Dostępna nowa wersja: " + ver + "\nMasz zainstalowaną: 1.7.0\n\nNowości:\n" +
                                        "_[31mczerwony_[0m\nNUL:_koniec\n\nBEL_" + kTail);
  EXPECT_EQ(r.get("asking status"), "Dostępna aktualizacja " + ver);
  std::vector<fs::path> dirs;
  ASSERT_EQ(download_dirs(&dirs), (std::vector<std::vector<std::string>>{{"Terravid-Setup-v" + ver + ".exe"}}));
  const std::string path = "„" + (dirs[0] / ("Terravid-Setup-v" + ver + ".exe")).string() + "\"";
  expect_box_text(r.get("done text"), "Pobrano instalator wersji " + ver +
                                          ".\nPlik zweryfikowany sumą kontrolną z serwera.\n\nProgram nie uruchamia "
                                          "instalatora (to program dla systemu Windows) — uruchom go sam.\n\nPlik: " +
                                          path);
  EXPECT_EQ(r.get("status"), "Instalator pobrany: " + path);
}

// Release notes of about 200 KB, one short line after another.
std::string long_notes() {
  std::string notes;
  for (int i = 1; notes.size() < 200 * 1024; ++i)
    notes += "• Poprawka " + std::to_string(i) + ": usprawnienie wydruku.\n";
  return notes;
}

// The first ten lines of long_notes(), as the question shows them.
std::string long_notes_head() {
  std::string head;
  for (int i = 1; i <= 10; ++i)
    head += "• Poprawka " + std::to_string(i) + ": usprawnienie wydruku." + (i < 10 ? "\n" : "");
  return head + "…";
}

const std::string kVersion64 = "1.8.0-" + std::string(58, '7');
const std::string kVersionShown = "1.8.0-" + std::string(26, '7') + "…";

// A manifest whose texts are too long for a window: a version of 3000 characters is no manifest, so the
// start shows nothing; the longest version allowed is shown cut, and 200 KB of notes scroll in the
// offer's box of fixed size, a line of 900 KB cut to 5000 characters, so that the box scrolls at once.
// The program lives on and no window outgrows the screen.
TEST_F(UpdateWindow, StartCheckBoundsTheTextsOfTheManifest) {
  struct Case {
    std::string name;
    std::string manifest;
    bool offer;
    std::string notes = "";
  };
  const std::vector<Case> cases = {
      {"version of 3000 characters", manifest("1.8." + std::string(2996, '1')), false},
      {"long version and notes", manifest(kVersion64, "", long_notes()), true, long_notes()},
      {"a line of 900 KB", manifest(kVersion64, "", "Zmiany:\n" + std::string(900000, 'x')), true,
       "Zmiany:\n" + std::string(5000, 'x') + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    server_.serve(kManifest, Reply(c.manifest));
    // An offer is waited for; where none may come, the start is given the time a check takes.
    WindowRun r = run("set offer " + std::to_string(c.offer) + R"TCL(
      tv::test::show
      if {$offer} {
        ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
      } else {
        tv::test::wait 2500
      }
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      set o .update_offer
      if {[winfo exists $o]} {
        update
        set t $o.body.notes.text
        tv::test::put new [$o.body.new cget -text]
        tv::test::put notes [$t get 1.0 end-1c]
        tv::test::put box [list [$t cget -state] [$t cget -width] [$t cget -height] [winfo height $t]]
        tv::test::put size [list [winfo width $o] [winfo height $o] [winfo screenwidth $o] [winfo screenheight $o]]
        set t0 [clock milliseconds]
        $t yview moveto 1.0
        update
        $t yview moveto 0.5
        update
        tv::test::put "scroll ms" [expr {[clock milliseconds] - $t0}]
      }
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    if (!c.offer) {
      EXPECT_EQ(r.get("status"), "Gotowe.");
      EXPECT_EQ(r.get("toplevels"), "");
      continue;
    }
    EXPECT_EQ(r.get("status"), "Dostępna aktualizacja " + kVersionShown);
    EXPECT_EQ(r.get("toplevels"), ".update_offer");
    EXPECT_EQ(r.get("new"), "Jest nowsza wersja: " + kVersionShown);
    EXPECT_EQ(r.get("notes"), c.notes);
    // A line of the length cut takes a few milliseconds, one of 900 KB over ten seconds.
    EXPECT_LT(std::stoi(r.get("scroll ms")), 2000);
    // Eight lines high, however long the notes.
    int height = 0;
    ASSERT_EQ(std::sscanf(r.get("box").c_str(), "disabled 60 8 %d", &height), 1) << r.get("box");
    EXPECT_LT(height, 250);
    int w = 0, h = 0, sw = 0, sh = 0;
    ASSERT_EQ(std::sscanf(r.get("size").c_str(), "%d %d %d %d", &w, &h, &sw, &sh), 4) << r.get("size");
    EXPECT_LT(w, sw / 2);
    EXPECT_LT(h, sh / 2);
  }
}

// The manual check with the same manifests: the version of 3000 characters is a failed check; the
// question shows the version cut and the first ten lines of the notes, and its box fits the screen.
TEST_F(UpdateWindow, ManualCheckBoundsTheTextsOfTheManifest) {
  struct Case {
    std::string name;
    std::string manifest;
    std::string answer;
    std::string box;
    std::string text;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"version of 3000 characters", manifest("1.8." + std::string(2996, '1')), "ok",
       "Aktualizacje ::tk::icons::warning ok",
       "Nie udało się sprawdzić aktualizacji.\nSprawdź połączenie z internetem i spróbuj ponownie.",
       "Nie udało się sprawdzić aktualizacji."},
      {"long version and notes", manifest(kVersion64, "", long_notes()), "no",
       "{Aktualizacja dostępna} ::tk::icons::question {yes no}",
       "Dostępna nowa wersja: " + kVersionShown + "\nMasz zainstalowaną: 1.7.0\n\nNowości:\n" + long_notes_head() +
           kTail,
       "Dostępna aktualizacja " + kVersionShown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_.write_config(kAutoOff);
    server_.serve(kManifest, Reply(c.manifest));
    WindowRun r = run("set answer " + c.answer + R"TCL(
      tv::test::show
      proc ::upd::measure {} {
        set w .__tk__messagebox
        if {[winfo exists $w] && [winfo ismapped $w]} {
          tv::test::put "box size" [expr {[winfo height $w] < [winfo screenheight $w] && [winfo width $w] < [winfo screenwidth $w]}]
        } else {
          after 10 ::upd::measure
        }
      }
      ::upd::measure
      ::upd::answers box $answer
      .actions.updates invoke
      ::upd::until {[llength $::upd::queue] == 0}
      tv::test::wait 100
      tv::test::put status [.actions.status cget -text]
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("box"), c.box);
    expect_box_text(r.get("box text"), c.text);
    EXPECT_EQ(r.get("box size"), "1");
    EXPECT_EQ(r.get("status"), c.status);
  }
}

// A manifest sent a byte now and then does not keep "Sprawdzanie aktualizacji…": the check gives up once
// a time-out passes with too little arrived, long before the manifest would end.
TEST_F(UpdateWindow, ManualCheckGivesUpATrickledManifest) {
  box_.write_config(kAutoOff);
  Reply trickle(manifest("1.8.0"));
  trickle.drip = 900ms;
  server_.serve(kManifest, trickle);
  WindowRun r = run(R"TCL(
    tv::test::show
    ::upd::answers box ok
    set t0 [clock milliseconds]
    .actions.updates invoke
    tv::test::wait 1000
    tv::test::put checking [.actions.status cget -text]
    ::upd::until {[llength $::upd::queue] == 0} 20000
    tv::test::put seconds [expr {([clock milliseconds] - $t0) / 1000}]
    tv::test::put status [.actions.status cget -text]
    tv::test::finish
  )TCL");
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.get("checking"), "Sprawdzanie aktualizacji…");
  EXPECT_EQ(r.get("box"), "Aktualizacje ::tk::icons::warning ok");
  EXPECT_EQ(r.get("status"), "Nie udało się sprawdzić aktualizacji.");
  // The manifest alone would take over a minute.
  EXPECT_LT(std::stoi(r.get("seconds")), 40);
}

// Downloads from a server that sends too slowly or without end always end, and leave no file: a trickle
// ends at the time-out (lowered here for the test run), a body without end at the size ceiling (also
// lowered), each with its message and the question about the download page.
TEST_F(UpdateWindow, DownloadFromAHostileServerEndsAndLeavesNoFile) {
  const std::string body = installer_bytes(600000);
  Reply trickle(body);
  trickle.drip = 900ms;
  Reply endless(body);
  endless.content_length = "";
  endless.endless = true;
  struct Case {
    std::string name;
    Reply installer;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"trickle", trickle, "Nie udało się pobrać pliku: serwer nie odpowiedział w wyznaczonym czasie"},
      {"endless body", endless, "Nie udało się pobrać pliku: odpowiedź serwera jest zbyt duża"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box_.write_config(kAutoOff);
    server_.serve(kManifest, Reply(manifest("1.8.0", sha256_hex(body), "")));
    server_.serve(kInstaller, c.installer);
    WindowRun r = run(R"TCL(
      tv::test::show
      ::upd::answers question yes failure no
      .actions.updates invoke
      ::upd::until {[llength $::upd::queue] == 0} 20000
      tv::test::wait 100
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::finish
    )TCL",
                      {"TERRAVID_TEST_DOWNLOAD_TIMEOUT=2", "TERRAVID_TEST_DOWNLOAD_MAX_BYTES=2000000"});
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("failure"), "Aktualizacja ::tk::icons::warning {yes no}");
    EXPECT_EQ(r.get("failure text"), c.message + "\n\nOtworzyć stronę pobierania w przeglądarce?");
    EXPECT_EQ(r.get("status"), "Nie udało się pobrać aktualizacji.");
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_TRUE(download_dirs().empty());
  }
}

// "Anuluj" answers at once, whatever the server does: while it trickles the installer, the window
// closes with the cancelled status without waiting for the next block or the time-out; and a download
// that failed its checksum while cancel was pressed counts as cancelled too. Neither shows a box or
// leaves a file.
TEST_F(UpdateWindow, CancelAnswersAtOnceAndWinsOverAFailure) {
  const std::string body = installer_bytes(600000);
  Reply trickle(body);
  trickle.drip = 900ms;
  // All but the last byte at once, that one when the driver lets it go; the checksum is of other bytes.
  const fs::path release = box_.dir() / "release";
  Reply last_byte_late(body);
  last_byte_late.drip_from = body.size() - 1;
  last_byte_late.held_until = release;
  struct Case {
    std::string name;
    Reply installer;
    std::string sha256;
    bool after_failure;  // cancel pressed once the download has failed, before its report is handled
  };
  const std::vector<Case> cases = {
      {"trickle", trickle, sha256_hex(body), false},
      {"checksum mismatch", last_byte_late, sha256_hex("inny plik"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(release);
    box_.write_config(kAutoOff);
    server_.serve(kManifest, Reply(manifest("1.8.0", c.sha256, "")));
    server_.serve(kInstaller, c.installer);
    WindowRun r = run("set after_failure " + std::to_string(c.after_failure) + R"TCL(
      tv::test::show
      ::upd::answers question yes
      .actions.updates invoke
      set w .update_download1
      ::upd::until {[winfo exists $w] && [winfo ismapped $w] && [grab current] eq $w}
      proc folders {} { llength [glob -nocomplain -directory $::env(TMPDIR) terravid-update-*] }
      # The download's worker makes its folder before it connects.
      ::upd::until {[folders] == 1}
      if {$after_failure} {
        # The last byte let go while the event loop handles nothing: the worker fails the checksum and
        # removes its folder, and the loop takes in the failure only after the press.
        close [open $::env(TV_RELEASE) w]
        set end [expr {[clock milliseconds] + [tv::test::bound 20000]}]
        while {[folders] > 0 && [clock milliseconds] < $end} { after 20 }
      }
      tv::test::put label [$w.lbl cget -text]
      tv::test::put "download folders" [folders]
      set t0 [clock milliseconds]
      $w.cancel invoke
      ::upd::until {![winfo exists $w]} 20000
      tv::test::put ms [expr {[clock milliseconds] - $t0}]
      tv::test::wait 300
      tv::test::put status [.actions.status cget -text]
      tv::test::put toplevels [::upd::toplevels]
      tv::test::put box [winfo exists .__tk__messagebox]
      tv::test::finish
    )TCL",
                      {"TV_RELEASE=" + release.string()});
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    // The trickle has brought no block: the window is still connecting when cancel is pressed. The
    // mismatch has already removed its file and folder then.
    if (!c.after_failure) {
      EXPECT_EQ(r.get("label"), "Łączenie z serwerem…");
    }
    EXPECT_EQ(r.get("download folders"), c.after_failure ? "0" : "1");
    // Long before the next block could end the wait, or the 30 s time-out: how soon is a timing
    // (bench/run-update-cancel), which a loaded machine or the sanitizer build would stretch.
    EXPECT_LT(std::stoi(r.get("ms")), 10000) << "cancel answered after " << r.get("ms") << " ms";
    EXPECT_EQ(r.get("status"), "Pobieranie aktualizacji anulowane.");
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_EQ(r.get("box"), "0");
    EXPECT_TRUE(download_dirs().empty());
  }
}

// Closing the main window while the installer trickles in, or ending the program with SIGTERM, ends it
// at once and takes the partial file and its folder with it.
TEST_F(UpdateWindow, EndingDuringADownloadLeavesNoPartialFile) {
  const std::string body = installer_bytes(600000);
  Reply half(body);
  half.drip_from = body.size() / 2;
  half.drip = 900ms;
  struct Case {
    std::string how;
    std::string end;  // the driver's last lines
    int status;
  };
  const std::vector<Case> cases = {
      {"window closed", "tv::test::finish", 0},
      {"SIGTERM", "::upd::write_results\nexec kill -TERM [pid]\nafter 10000", 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    box_.write_config(kAutoOff);
    server_.serve(kManifest, Reply(manifest("1.8.0", sha256_hex(body), "")));
    server_.serve(kInstaller, half);
    WindowRun r = run(R"TCL(
      tv::test::show
      ::upd::answers question yes
      .actions.updates invoke
      ::upd::until {[winfo exists .update_download1] && [string match "*MB z*" [.update_download1.lbl cget -text]]} 20000
      tv::test::put parts [llength [glob -nocomplain -directory $::env(TMPDIR) terravid-update-*/*.part]]
    )TCL" + c.end);
    EXPECT_EQ(r.status, c.status) << r.dump();
    EXPECT_EQ(r.get("parts"), "1");
    EXPECT_TRUE(download_dirs().empty());
  }
}

// A version of wide characters, as long as a manifest may name one, is cut to what fits: the offer
// with both its buttons and the progress window stay within a 1280 px screen, and the status line
// ends in "…" inside the main window.
TEST_F(UpdateWindow, WideVersionsKeepTheWindowsWithinTheScreen) {
  auto repeat = [](std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string name;
    std::string version;
  };
  const std::vector<Case> cases = {
      {"three-em dashes", "1.8.0-" + repeat("\u2e3b", 58)},
      {"full-width letters", "1.8.0-" + repeat("\uff37", 58)},
      {"capital W", "1.8.0-" + std::string(58, 'W')},
      {"Arabic ligature", "1.8.0-" + repeat("\ufdfd", 58)},
  };
  box_.set_screen("1280x1024");
  const std::string body = installer_bytes(262144 + 8);
  // The rest is never sent: the download runs until it is cancelled.
  Reply slow(body);
  slow.drip_from = 262144;
  slow.held_until = box_.dir() / "never";
  server_.serve(kInstaller, slow);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    server_.serve(kManifest, Reply(manifest(c.version, sha256_hex(body), "Poprawki.")));
    WindowRun r = run(R"TCL(
      tv::test::show
      ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
      update
      set o .update_offer
      set sw [winfo screenwidth $o]
      tv::test::put new [$o.body.new cget -text]
      tv::test::put offer [list [winfo rootx $o] [winfo width $o] $sw]
      tv::test::put status "[.actions.status cget -text] | [tv::test::label_fit .actions.status]"
      foreach b {install later} {
        set w $o.body.buttons.$b
        tv::test::put $b [list [winfo rootx $w] [winfo width $w]]
      }
      tv::test::press $o.body.buttons.install
      set w .update_download1
      ::upd::until {[winfo exists $w] && [winfo ismapped $w]}
      update
      tv::test::put head [$w.head cget -text]
      tv::test::put progress [list [winfo width $w] [winfo reqwidth $w.bar]]
      $w.cancel invoke
      ::upd::until {![winfo exists $w]}
      tv::test::finish
    )TCL");
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.get("new").starts_with("Jest nowsza wersja: 1.8.0-")) << r.get("new");
    EXPECT_TRUE(r.get("head").starts_with("Pobieranie wersji 1.8.0-")) << r.get("head");
    // The main window's status line names the version as far as it holds, with "…" inside the line.
    EXPECT_TRUE(r.get("status").starts_with("Dostępna aktualizacja 1.8.0-")) << r.get("status");
    EXPECT_TRUE(r.get("status").ends_with("… | cut")) << r.get("status");
    int x = 0, w = 0, sw = 0;
    ASSERT_EQ(std::sscanf(r.get("offer").c_str(), "%d %d %d", &x, &w, &sw), 3) << r.get("offer");
    EXPECT_EQ(sw, 1280);
    EXPECT_LE(x + w, sw);
    for (const char* button : {"install", "later"}) {
      SCOPED_TRACE(button);
      int bx = 0, bw = 0;
      ASSERT_EQ(std::sscanf(r.get(button).c_str(), "%d %d", &bx, &bw), 2) << r.get(button);
      EXPECT_GE(x + bx, 0);
      EXPECT_LE(x + bx + bw, sw);
    }
    // The progress window is as wide as its bar with the bar's padding.
    int pw = 0, bar = 0;
    ASSERT_EQ(std::sscanf(r.get("progress").c_str(), "%d %d", &pw, &bar), 2) << r.get("progress");
    EXPECT_EQ(pw, bar + 24);
  }
}

// One check at a time: while a check reads the manifest or its box or offer is open, or while the
// installer it led to downloads and until the download's report is answered, a press of "Sprawdź
// aktualizacje" starts no other one, nor does the silent check at start, so that no second question
// opens inside the first (where one answer would answer both) and no second download runs beside the
// first; a press during the silent check's reading makes it report. After the check, and after the
// download however it ended, the button works again.
TEST_F(UpdateWindow, OneCheckAtATime) {
  const std::string body = installer_bytes(600000);
  // The first block at once, then a byte now and then: the download stays open until it is cancelled.
  Reply stalled(body);
  stalled.drip_from = 262144 + 8;
  stalled.drip = 900ms;
  struct Case {
    std::string name;
    bool at_start;  // the silent check runs at start, when the driver calls ::tv::silent_check_due
    std::string driver;
    std::optional<std::string> meanwhile;            // the status line that the driver reads after its press
    int connections;                                 // to the update server
    std::string mapped;                              // the update windows mapped, in order
    std::string titles = "{Aktualizacja dostępna}";  // of the boxes, in order
    Reply installer = Reply("", 404);
    bool kept = false;                              // the installer stays in the temporary folder
    std::map<std::string, std::string> reads = {};  // the driver's other read-backs
  };
  const std::vector<Case> cases = {
      {"two presses at once", false, R"TCL(
         ::upd::answers question no
         .actions.updates invoke
         .actions.updates invoke
       )TCL",
       std::nullopt, 1, ""},
      {"a press while the question is open", false, R"TCL(
         set ::upd::before {question {
           .actions.updates invoke
           tv::test::put meanwhile [.actions.status cget -text]
           tv::test::wait 1500
         }}
         ::upd::answers question no
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0", 1, ""},
      // The silent check reads from its start until its result is handled, which the loop does only after
      // the driver's next steps.
      {"a press during the silent check", true, R"TCL(
         ::tv::silent_check_due
         ::upd::answers question no
         .actions.updates invoke
         tv::test::put meanwhile [.actions.status cget -text]
       )TCL",
       "Sprawdzanie aktualizacji…", 1, ""},
      {"the silent check while a press reads", true, R"TCL(
         ::upd::answers question no
         .actions.updates invoke
         ::tv::silent_check_due
         tv::test::put meanwhile [.actions.status cget -text]
       )TCL",
       "Sprawdzanie aktualizacji…", 1, ""},
      {"a press while the offer is open",
       true,
       R"TCL(
         ::tv::silent_check_due
         ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
         .actions.updates invoke
         tv::test::wait 1000
         tv::test::put meanwhile [.actions.status cget -text]
         tv::test::put "boxes with the offer" [llength $::upd::titles]
         tv::test::press .update_offer.body.buttons.later
         ::upd::answers question no
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0",
       2,
       ".update_offer",
       "{Aktualizacja dostępna}",
       Reply("", 404),
       false,
       {{"boxes with the offer", "0"}}},
      // The download's rows end with a check whose question is answered No.
      {"a press during the download, then after its cancel", false, R"TCL(
         ::upd::answers first yes question no
         .actions.updates invoke
         set w .update_download1
         ::upd::downloading $w
         .actions.updates invoke
         tv::test::put meanwhile [.actions.status cget -text]
         tv::test::wait 1000
         $w.cancel invoke
         ::upd::until {![winfo exists $w]}
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0", 3, ".update_download1", "{Aktualizacja dostępna} {Aktualizacja dostępna}",
       stalled},
      // The download's grab keeps the pointer from the main window but not the keyboard: brought forward,
      // the main window takes Tab and Space.
      {"a key press during the download, then after its close box", false, R"TCL(
         ::upd::answers first yes question no
         .actions.updates invoke
         set w .update_download1
         ::upd::downloading $w
         focus -force .actions.updates
         update
         event generate .actions.updates <KeyPress-space>
         event generate .actions.updates <KeyRelease-space>
         tv::test::put meanwhile [.actions.status cget -text]
         tv::test::wait 1000
         uplevel #0 [wm protocol $w WM_DELETE_WINDOW]
         ::upd::until {![winfo exists $w]}
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0", 3, ".update_download1", "{Aktualizacja dostępna} {Aktualizacja dostępna}",
       stalled},
      {"a press during the download from the offer", true, R"TCL(
         ::tv::silent_check_due
         ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
         tv::test::press .update_offer.body.buttons.install
         set w .update_download1
         ::upd::downloading $w
         .actions.updates invoke
         tv::test::put meanwhile [.actions.status cget -text]
         tv::test::wait 1000
         $w.cancel invoke
         ::upd::until {![winfo exists $w]}
         ::upd::answers question no
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0", 3, ".update_offer .update_download1", "{Aktualizacja dostępna}", stalled},
      {"the silent check during the download", true,
       R"TCL(
         ::upd::answers first yes question no
         .actions.updates invoke
         set w .update_download1
         ::upd::downloading $w
         ::tv::silent_check_due
         tv::test::put meanwhile [.actions.status cget -text]
         $w.cancel invoke
         ::upd::until {![winfo exists $w]}
         .actions.updates invoke
       )TCL",
       "Dostępna aktualizacja 1.8.0", 3, ".update_download1", "{Aktualizacja dostępna} {Aktualizacja dostępna}",
       stalled},
      {"a press while the download's failure is open, then after it", false, R"TCL(
         set ::upd::before {failure {
           .actions.updates invoke
           tv::test::put meanwhile [.actions.status cget -text]
           tv::test::wait 1500
         }}
         ::upd::answers first yes failure no question no
         .actions.updates invoke
         ::upd::until {[llength $::upd::queue] == 2 && ![winfo exists .__tk__messagebox]}
         .actions.updates invoke
       )TCL",
       "Nie udało się pobrać aktualizacji.", 3, ".update_download1",
       "{Aktualizacja dostępna} Aktualizacja {Aktualizacja dostępna}"},
      {"a press after the download finished", false, R"TCL(
         ::upd::answers first yes kept ok question no
         .actions.updates invoke
         ::upd::until {[llength $::upd::queue] == 2 && ![winfo exists .__tk__messagebox]}
         .actions.updates invoke
       )TCL",
       std::nullopt, 3, ".update_download1", "{Aktualizacja dostępna} Aktualizacja {Aktualizacja dostępna}",
       Reply(body), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(box_.config(), ec);
    if (!c.at_start) box_.write_config(kAutoOff);
    fs::remove(box_.dir() / "browser.log", ec);
    server_.serve(kManifest, Reply(manifest("1.8.0")));
    server_.serve(kInstaller, c.installer);
    const int before = server_.connections();
    WindowRun r = run(R"TCL(
      tv::test::show
      set ::upd::mapped {}
      bind Toplevel <Map> {if {[string match .update_* %W]} {lappend ::upd::mapped %W}}
    )TCL" + c.driver + R"TCL(
      ::upd::until {[llength $::upd::queue] == 0}
      tv::test::wait 1500
      tv::test::put titles $::upd::titles
      tv::test::put status [.actions.status cget -text]
      tv::test::put mapped $::upd::mapped
      tv::test::put toplevels [::upd::toplevels]
      tv::test::finish
    )TCL",
                      {"TERRAVID_TEST_HOLD_SILENT_CHECK=1"});
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.get("titles"), c.titles);
    EXPECT_EQ(r.get("question text"),
              "Dostępna nowa wersja: 1.8.0\nMasz zainstalowaną: 1.7.0\n\nNowości:\nNowy wydruk.\nSzybsze wczytywanie." +
                  kTail);
    EXPECT_EQ(r.get("status"), "Dostępna aktualizacja 1.8.0");
    if (c.meanwhile) {
      EXPECT_EQ(r.get("meanwhile"), *c.meanwhile);
    }
    for (const auto& [key, want] : c.reads) EXPECT_EQ(r.get(key), want) << key;
    EXPECT_EQ(r.get("mapped"), c.mapped);
    EXPECT_EQ(r.get("toplevels"), "");
    EXPECT_EQ(server_.connections() - before, c.connections);
    // One "No" to the question: the download page once.
    EXPECT_TRUE(eventually([&] { return !browser_calls().empty(); }));
    EXPECT_EQ(browser_calls(), server_.base_url() + "/Terravid/\n");
    const auto dirs = download_dirs();
    EXPECT_EQ(dirs, c.kept ? std::vector<std::vector<std::string>>{{"Terravid-Setup-v1.8.0.exe"}}
                           : std::vector<std::vector<std::string>>{});
    fs::remove_all(tmp());
    fs::create_directory(tmp());
  }
}

// Release notes of half a million line feeds (what the manifest's megabyte can hold) are shown cut to
// their first lines, without stalling the event loop or taking the memory that Tk needs for all of them:
// whole, they held the loop for about 0.7 s and took about 95 MB; cut, about 50 ms and 7 MB. The test
// holds the cut and the memory; the stall is a timing that a loaded machine would stretch either way.
TEST_F(UpdateWindow, NotesOfHalfAMillionLineFeedsDoNotStallTheOffer) {
  server_.serve(kManifest, Reply(manifest("1.8.0", "", std::string(500000, '\n'))));
  WindowRun r = run(R"TCL(
    proc ::upd::rss_kb {} {
      set f [open /proc/[pid]/status]
      set s [read $f]
      close $f
      regexp {VmRSS:\s+(\d+)} $s -> kb
      return $kb
    }
    tv::test::show
    set rss [::upd::rss_kb]
    ::upd::until {[winfo exists .update_offer] && [winfo ismapped .update_offer]}
    tv::test::wait 300
    set t .update_offer.body.notes.text
    tv::test::put lines [$t count -lines 1.0 end]
    tv::test::put "last line" [$t get "end-1c linestart" end-1c]
    tv::test::put "rss mb" [expr {([::upd::rss_kb] - $rss) / 1024}]
    tv::test::finish
  )TCL");
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.get("lines"), "10000");
  EXPECT_EQ(r.get("last line"), "…");
  EXPECT_LT(std::stoi(r.get("rss mb")), 40);
}

}  // namespace
}  // namespace terravid::test
