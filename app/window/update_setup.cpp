/*
 * Runs the updater's global set-up and returns its result, which UpdateFlow::prepare_network
 * discards.
 */
#include "app/window/update_setup.hpp"

#include "updater/https.hpp"

namespace terravid::app {

bool set_up_updates() { return updater::global_init(); }

}  // namespace terravid::app
