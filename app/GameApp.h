#pragma once
#include "app/CommandLine.h"

#include <functional>
#include <vector>

namespace iw::app {

// Sets up the data folder, the log, the store and the assets, then runs frames until the run's
// end: the window closes, --seconds/--frames are reached, or the scenario ends or fails.
// Returns the process exit code: 0 success, 1 a failed scenario or a broken scene, 2 bad usage.
int runGame(const Options& options);

// Wall-clock figures of the last runGame, for benchmarks.
struct RunFigures {
    double startToFirstFrameMs = 0; // from entering runGame to the end of the first frame
    double loopSeconds = 0;         // the frame loop, first frame to last
    double loopCpuSeconds = 0;      // processor time of the whole process during the loop
    double gameSeconds = 0;         // game time the loop covered
    int frames = 0;
    // Each scene switch after the first scene: the frame that switched plus the next one; of
    // that, the load itself (from the new scene's build to the end of its frame) and the next
    // frame, the first one of the new scene.
    std::vector<double> sceneSwitchMs;
    std::vector<double> sceneLoadMs;
    std::vector<double> firstFrameMs;
};
const RunFigures& lastRunFigures();

// Called after every frame of the next runs (none: nothing); tests look at the scene through it.
void setFrameObserver(std::function<void()> observer);

} // namespace iw::app
