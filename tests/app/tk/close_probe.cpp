// A Tk program whose window is closed while workers still compute and post to the event loop; it must
// end at once with status 0. With the argument "nested" the window is destroyed inside a nested event
// loop that would never return by itself.
#include <chrono>
#include <cstring>
#include <thread>

#include "app/tk/interp.hpp"
#include "app/tk/post.hpp"
#include "app/tk/startup.hpp"

int main(int argc, char** argv) {
  using namespace terravid::tk;
  init_process(argv[0]);
  Interp ui(create_tk_interp(argv[0]));
  static int posted_runs = 0;
  for (int w = 0; w < 4; ++w) {
    start_worker([] {
      for (;;) {
        post([] { ++posted_runs; });
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  start_worker([] {
    volatile unsigned long spin = 0;
    for (;;) spin = spin + 1;
  });
  ui.eval("after 300 {destroy .}");
  if (argc > 1 && std::strcmp(argv[1], "nested") == 0) {
    end_process_on_close(ui, nullptr);
    ui.eval("vwait ::never");
  }
  run_loop_and_exit([] {});
}
