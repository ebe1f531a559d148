#pragma once
#include "engine/core/Engine.h"
#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace iw::test {

// A fresh engine, scene and clock for each test; frames advance by a fixed 1/60 s.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        Time::reset();
        Input::reset();
        Journal::clear();
        Random::seed(1);
        scene = &engine.loadSceneNow("test");
    }
    void frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.frame(dt);
    }
    // Frames until `seconds` of real time have passed.
    void seconds(double s, double dt = 1.0 / 60.0) { frames(static_cast<int>(s / dt + 0.5), dt); }

    Engine engine;
    Scene* scene = nullptr;
};

// Records the hooks of every Probe into one shared list: "A.awake", "B.update", ...
struct Trace {
    static std::vector<std::string>& events() {
        static std::vector<std::string> e;
        return e;
    }
    static void clear() { events().clear(); }
};

} // namespace iw::test
