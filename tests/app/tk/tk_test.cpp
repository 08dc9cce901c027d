// The layer over the Tcl C API: texts in and out, calls with data, C++ commands, timers and posting
// from workers. Runs a plain Tcl interpreter (no display needed).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <tcl.h>

#include "app/tk/interp.hpp"
#include "app/tk/obj.hpp"
#include "app/tk/post.hpp"
#include "app/tk/startup.hpp"
#include "terravid/base/error.hpp"
#include "terravid/base/failure.hpp"

namespace terravid::tk {
namespace {

class TclTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_process("tk_test"); }
  void SetUp() override {
    set_event_thread();
    raw_ = Tcl_CreateInterp();
    ASSERT_EQ(Tcl_Init(raw_), TCL_OK);
    ui = Interp(raw_);
    route_background_errors(ui);
  }
  void TearDown() override { Tcl_DeleteInterp(raw_); }

  // Runs the event loop until `done` or 10 s have passed.
  template <class Pred>
  void run_until(Pred done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT);
  }

  Tcl_Interp* raw_ = nullptr;
  Interp ui{nullptr};
};

TEST_F(TclTest, TextsRoundTripThroughTcl) {
  const std::string texts[] = {"📨", "a📨b żółć — „x”", "𝔘𝔫𝔦 and 😀😀", std::string("nul\0inside", 10), ""};
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(Obj(t).str(), t);
    ui.set_var("v", Obj(t));
    EXPECT_EQ(ui.get_var("v").str(), t);
    EXPECT_EQ(ui.call({"lindex", Obj::list({"x", t}), 1}).str(), t);
    EXPECT_EQ(ui.call({"string", "range", t, 0, "end"}).str(), t);
  }
  // Tcl's own string operations work on such texts too.
  EXPECT_EQ(ui.call({"string", "toupper", "a📨ż"}).str(), "A📨Ż");
  EXPECT_EQ(ui.call({"string", "map", Obj::list({"📨", "@"}), "x📨y"}).str(), "x@y");
}

TEST_F(TclTest, ListStringFormsMadeOffTheEventThreadReadAsTheirElements) {
  const std::vector<std::string> elements{
      "plain",     "",      "two words", "{",          "}",      "{braced}", "a}b{",
      "[exec rm]", "$x",    "a;b",       "\"q\"",      "back\\", "\\",       "tab\tnl\ncr\rvt\vff\f",
      "#first",    " lead", "trail ",    "żółć — „x”", "☐"};
  for (const std::string& e : elements) EXPECT_TRUE(is_tcl_form(e)) << e;
  for (const std::string& e : {std::string("😀"), std::string("nul\0x", 5)}) EXPECT_FALSE(is_tcl_form(e));

  // Each element alone and all of them in one list, made on a worker as the parcel list does.
  std::vector<std::vector<std::string>> lists;
  for (const std::string& e : elements) lists.push_back({e});
  lists.push_back(elements);
  std::vector<TclBytes> made(lists.size());
  std::thread worker([&] {
    for (std::size_t i = 0; i < lists.size(); ++i) {
      std::string text;
      for (const std::string& e : lists[i]) append_list_element(text, e);
      made[i] = TclBytes(text);
    }
  });
  worker.join();

  for (std::size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    std::vector<Obj> items(lists[i].begin(), lists[i].end());
    Obj list(Tcl_NewListObj(0, nullptr));
    for (const Obj& item : items) Tcl_ListObjAppendElement(nullptr, list.get(), item.get());
    Tcl_GetString(list.get());  // a string form of its own, which the handed-over one replaces
    made[i].give_to(list.get());
    EXPECT_FALSE(made[i]);
    // The string form read afresh as a list gives the elements back.
    const Obj reread = ui.call({"string", "range", list, 0, "end"});
    ASSERT_EQ(ui.call({"llength", reread}).to_int(), static_cast<int>(lists[i].size()));
    for (std::size_t k = 0; k < lists[i].size(); ++k) {
      EXPECT_EQ(ui.call({"lindex", reread, static_cast<int>(k)}).str(), lists[i][k]);
    }
  }
}

TEST_F(TclTest, DataPassedAsWordsNeverRuns) {
  const std::string value = "a [exit] {b} $x \"q\" \\ ; }{ żółć [set ran 1]";
  ui.set_var("ran", Obj(0));
  EXPECT_EQ(ui.call({"set", "v", value}).str(), value);
  EXPECT_EQ(ui.call({"string", "length", value}).to_int(), 43);
  EXPECT_EQ(ui.call({"list", value, value}).elements()[1].str(), value);
  ui.command("::echo", [](const Args& a) { return a.obj(0); });
  EXPECT_EQ(ui.call({"::echo", value}).str(), value);
  EXPECT_EQ(ui.get_var("ran").to_int(), 0);
}

TEST_F(TclTest, CommandsTurnEveryExceptionIntoATclError) {
  ui.command("::fails", [](const Args&) -> Obj { throw Error("zły argument"); });
  ui.command("::add", [](const Args& a) { return Obj(a.integer(0) + a.integer(1)); });
  try {
    ui.call({"::fails"});
    FAIL() << "no error";
  } catch (const TclError& e) {
    EXPECT_STREQ(e.what(), "zły argument");
  }
  // A missing argument is an error, not a crash.
  EXPECT_THROW(ui.call({"::add", 1}), TclError);
  EXPECT_EQ(ui.call({"::add", 2, 3}).to_int(), 5);
}

TEST_F(TclTest, CommandMayDeleteItselfWhileRunning) {
  int runs = 0;
  Obj name = ui.callback([&runs, this] {
    ++runs;
    ui.delete_command(Obj("::self"));
  });
  ui.call({"rename", name, "::self"});
  ui.call({"::self"});
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ui.call({"info", "commands", "::self"}).str(), "");
}

TEST_F(TclTest, TimersRunOnceInOrderAndCancelQuietly) {
  std::vector<int> order;
  after(30, [&] { order.push_back(2); });
  after(10, [&] { order.push_back(1); });
  TimerId cancelled = after(20, [&] { order.push_back(99); });
  cancel(cancelled);
  run_until([&] { return order.size() == 2; });
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  cancel(cancelled);  // fired or cancelled timers are no matter
  bool fired = false;
  TimerId id = after(0, [&] { fired = true; });
  run_until([&] { return fired; });
  cancel(id);
  EXPECT_EQ(order.size(), 2u);
}

TEST_F(TclTest, PostedFunctionsRunOnTheEventThreadInOrder) {
  constexpr int WORKERS = 4;
  constexpr int EACH = 500;
  const std::thread::id main = std::this_thread::get_id();
  std::vector<std::vector<int>> seen(WORKERS);
  std::atomic<int> off_thread{0};
  int total = 0;
  for (int w = 0; w < WORKERS; ++w) {
    start_worker([&, w] {
      for (int i = 0; i < EACH; ++i) {
        post([&, w, i] {
          if (std::this_thread::get_id() != main) ++off_thread;
          seen[w].push_back(i);
          ++total;
        });
      }
    });
  }
  run_until([&] { return total == WORKERS * EACH; });
  ASSERT_EQ(total, WORKERS * EACH);
  EXPECT_EQ(off_thread, 0);
  for (int w = 0; w < WORKERS; ++w) {
    for (int i = 0; i < EACH; ++i) ASSERT_EQ(seen[w][i], i) << "worker " << w;
  }
}

// Like `after 0`: posted functions wait for the timers' turn, not for idle tasks.
TEST_F(TclTest, PostedFunctionsDoNotRunInIdleTasks) {
  bool ran = false;
  post([&] { ran = true; });
  while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT) != 0) {
  }
  EXPECT_FALSE(ran);
  run_until([&] { return ran; });
  EXPECT_TRUE(ran);
}

// A failure of a command, a timer, a posted function or a worker is worded as every failure of the
// program is (failure_message), whatever the command threw: the program's own Polish text passes, a
// library's text never shows.
TEST_F(TclTest, FailuresOfEveryRouteAreWordedAsTheProgramWordsThem) {
  struct Case {
    std::string name;
    std::function<void()> fails;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"the program's own error", [] { throw Error("Nie ma pliku: „a.gml\"."); }, "Nie ma pliku: „a.gml\"."},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, OUT_OF_MEMORY_TEXT},
      {"vector::at out of range",
       [] {
         const std::vector<int> none;
         static_cast<void>(none.at(3));
       },
       UNEXPECTED_FAILURE_TEXT},
      {"an English runtime error", [] { throw std::runtime_error("something broke"); }, UNEXPECTED_FAILURE_TEXT},
      {"no standard exception", [] { throw 7; }, UNEXPECTED_FAILURE_TEXT},
  };
  ui.eval("set ::bg {}; proc ::catchbg {msg opts} { lappend ::bg $msg }; interp bgerror {} ::catchbg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.command("::fails", [&c](const Args&) -> Obj {
      c.fails();
      return Obj();
    });
    EXPECT_EQ(ui.eval("catch {::fails} msg; set msg").str(), c.want);

    ui.set_var("bg", Obj(""));
    after(0, c.fails);
    post(c.fails);
    start_worker(c.fails);
    run_until([&] { return ui.get_var("bg").elements().size() == 3; });
    const std::vector<Obj> got = ui.get_var("bg").elements();
    ASSERT_EQ(got.size(), 3u);
    for (const Obj& m : got) EXPECT_EQ(m.str(), c.want);
  }
}

// Without a handler of the window's own, a background failure goes to the error stream in the same
// words, never as the library's text.
TEST_F(TclTest, BackgroundFailureReachesTheErrorStreamInPolish) {
  std::ostringstream err;
  std::streambuf* const was = std::cerr.rdbuf(err.rdbuf());
  after(0, [] { throw std::bad_alloc(); });
  run_until([&] { return err.str().find('\n') != std::string::npos; });
  std::cerr.rdbuf(was);
  const std::string text = err.str();
  EXPECT_EQ(text.substr(0, text.find('\n')), std::string("terravid-desktop: błąd w tle: ") + OUT_OF_MEMORY_TEXT);
  EXPECT_EQ(text.find("std::"), std::string::npos) << text;
}

}  // namespace
}  // namespace terravid::tk
