// The desktop program terravid-desktop.
#include "app/window/startup.hpp"
#include "updater/https.hpp"

int main(int argc, char** argv) {
  // Before any thread: the HTTPS library is set up once for the whole run.
  terravid::updater::global_init();
  return terravid::app::run_desktop(argc, argv);
}
