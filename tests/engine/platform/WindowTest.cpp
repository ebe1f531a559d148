/*
 * Checks window size parsing, the three ways of making a window, and how SDL events reach
 * callbacks, listeners and the engine. Events are pushed into SDL's own queue and delivered when
 * an EventPump is pumped, directly or as an engine system. That queue is shared by the process and
 * may already hold events from window creation, so tests that count either drain it first or count
 * just the type they sent.
 */
#include "engine/core/Engine.h"
#include "engine/platform/EventPump.h"
#include "engine/platform/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace iw {
namespace {

TEST(WindowOptions, ReadsAWindowSize) {
    EXPECT_EQ(WindowOptions::parseSize("800x600"), std::make_pair(800, 600));
    EXPECT_EQ(WindowOptions::parseSize("64x16384"), std::make_pair(64, 16384));
    // A missing half, a third part, letters, a size that is too small, a negative, nothing, and a
    // number too large for int must all end in the same exception type; std::out_of_range is no
    // invalid_argument and would fail here.
    for (const char* bad : {"800", "800x", "x600", "800x600x2", "axb", "10x10", "800x-600", "", "99999999999x600"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(WindowOptions::parseSize(bad), std::invalid_argument);
    }
}

TEST(HeadlessWindow, HasNoWindowNoGlAndAnswersEveryCall) {
    auto w = Window::headless(640, 360);
    EXPECT_TRUE(w->isHeadless());
    EXPECT_FALSE(w->hasGl());
    EXPECT_EQ(w->size(), glm::ivec2(640, 360));
    EXPECT_EQ(w->drawableSize(), glm::ivec2(640, 360));
    w->swap();
    w->makeCurrent();
    w->keepScreenAwake(true);
    EXPECT_TRUE(w->screenKeptAwake());
    glm::ivec2 resized{0};
    w->onResized = [&](glm::ivec2 s) { resized = s; };
    w->setSize(320, 200);
    // The callback has run by the time setSize returns, with no pump in between.
    EXPECT_EQ(resized, glm::ivec2(320, 200));
    EventPump pump(*w);
    EXPECT_EQ(pump.pump(), 0) << "headless runs see no platform events";
}

TEST(Window, NoDisplayGivesAMessagePointingAtHeadless) {
    // A driver that cannot exist stands in for a machine without a display.
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the pointer getenv returned. The null check on
    // old later tells an unset variable from an empty one.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-display", 1);
    try {
        Window::open({});
        ADD_FAILURE() << "expected WindowError";
    } catch (const WindowError& e) {
        EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
    }
    if (old)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

class OffscreenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window = Window::tryOffscreen(320, 240, &why);
        // Skipping in SetUp keeps the test bodies from running, so they can use window without a
        // null check.
        if (!window) GTEST_SKIP() << "no GL context: " << why;
    }
    std::unique_ptr<Window> window;
    std::string why;
};

struct Recorder : EventListener {
    std::vector<Uint32> types;
    EventPump* removeFrom = nullptr;
    void onEvent(const SDL_Event& e) override {
        types.push_back(e.type);
        // Changes the pump's listener list while that list is being served.
        if (removeFrom) removeFrom->removeListener(this);
    }
};

TEST_F(OffscreenWindow, GivesAGl33CoreContextOfTheAskedSize) {
    EXPECT_FALSE(window->isHeadless());
    EXPECT_TRUE(window->hasGl());
    EXPECT_EQ(window->size(), glm::ivec2(320, 240));
    EXPECT_EQ(window->drawableSize(), glm::ivec2(320, 240));
    // epoxy gives the version as ten times major plus minor, so 33 is 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    EXPECT_TRUE(epoxy_is_desktop_gl());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window->swap();
}

TEST_F(OffscreenWindow, QuitEventBecomesAQuitRequestAndReachesListeners) {
    Engine engine;
    EventPump pump(*window);
    Recorder rec;
    pump.addListener(&rec);
    pump.addListener(&rec);
    bool quitCalled = false;
    pump.onQuit = [&] { quitCalled = true; };
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    engine.addSystem(&pump);
    engine.frame(1.0 / 60);
    EXPECT_TRUE(engine.quitRequested());
    EXPECT_TRUE(quitCalled);
    EXPECT_EQ(std::count(rec.types.begin(), rec.types.end(), static_cast<Uint32>(SDL_QUIT)), 1)
        << "a listener added twice hears an event once";
    // The pump is declared after the engine and so destroyed first; taking it out leaves the
    // engine no dead pointer.
    engine.removeSystem(&pump);
}

TEST_F(OffscreenWindow, FocusLossIsReportedOncePerLoss) {
    EventPump pump(*window);
    int lost = 0, gained = 0;
    window->onFocusLost = [&] { ++lost; };
    window->onFocusGained = [&] { ++gained; };
    auto push = [&](Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = window->id();
        e.window.event = what;
        SDL_PushEvent(&e);
    };
    pump.pump(); // drop whatever the window's creation queued
    lost = gained = 0;
    push(SDL_WINDOWEVENT_FOCUS_LOST);
    // Minimising comes after focus is already lost, and must not count as a second loss.
    push(SDL_WINDOWEVENT_MINIMIZED);
    pump.pump();
    EXPECT_EQ(lost, 1);
    EXPECT_FALSE(window->focused());
    push(SDL_WINDOWEVENT_FOCUS_GAINED);
    pump.pump();
    EXPECT_EQ(gained, 1);
    EXPECT_TRUE(window->focused());
}

TEST_F(OffscreenWindow, AListenerMayRemoveItselfWhileHandling) {
    EventPump pump(*window);
    Recorder once, always;
    once.removeFrom = &pump;
    pump.addListener(&once);
    pump.addListener(&always);
    pump.pump();
    for (int i = 0; i < 2; ++i) {
        SDL_Event e{};
        e.type = SDL_USEREVENT;
        SDL_PushEvent(&e);
    }
    // The pump above may have met creation events, in which case once has already removed itself.
    // Both records are cleared and it is added again, which changes nothing if it is still listed.
    once.types.clear();
    always.types.clear();
    pump.addListener(&once);
    pump.pump();
    EXPECT_EQ(once.types.size(), 1u);
    EXPECT_EQ(always.types.size(), 2u);
}

TEST_F(OffscreenWindow, KeepsTheScreenAwakeOnRequest) {
    window->keepScreenAwake(true);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    window->keepScreenAwake(false);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
}

} // namespace
} // namespace iw
