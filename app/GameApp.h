#pragma once
#include "app/CommandLine.h"

namespace iw::app {

// Sets up the data folder, the log, the store and the assets, then runs frames until the run's
// end: the window closes, --seconds/--frames are reached, or the scenario ends or fails.
// Returns the process exit code: 0 success, 1 a failed scenario or a broken scene, 2 bad usage.
int runGame(const Options& options);

} // namespace iw::app
