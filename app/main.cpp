// The desktop program terravid-desktop.
#include "app/window/startup.hpp"

int main(int argc, char** argv) { return terravid::app::run_desktop(argc, argv); }
