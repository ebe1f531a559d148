#pragma once
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace iw {

// Thrown when no window or GL context can be made; the message says what to do instead.
struct WindowError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct WindowOptions {
    std::string title = "Ironwing";
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    bool resizable = true;
    bool highDpi = true;
    bool vsync = true;
    // Not shown on screen: screenshots, tests, benchmarks (pairs with SDL_VIDEODRIVER=offscreen).
    bool hidden = false;

    // A window size such as "1280x720" (64 to 16384 a side). Throws std::invalid_argument with
    // the reason on a malformed or out-of-range size.
    static std::pair<int, int> parseSize(const std::string& size);
};

// The game's window with its OpenGL 3.3 core context, or its headless twin that has neither and
// answers every call harmlessly, so the systems above run the same in both.
class Window {
public:
    // Opens an SDL window with a GL context. Throws WindowError when there is no display.
    static std::unique_ptr<Window> open(const WindowOptions& options);
    static std::unique_ptr<Window> headless(int width = 1280, int height = 720);
    // For tests and tools: an invisible window on the offscreen video driver when nothing else
    // is set, or nullptr with the reason in `why`.
    static std::unique_ptr<Window> tryOffscreen(int width, int height, std::string* why = nullptr);

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool isHeadless() const { return window_ == nullptr; }
    bool hasGl() const { return context_ != nullptr; }
    glm::ivec2 size() const;          // in screen coordinates
    glm::ivec2 drawableSize() const;  // in pixels (larger than size on high-DPI screens)
    bool fullscreen() const { return fullscreen_; }
    void setFullscreen(bool on);
    void setSize(int width, int height);
    void setTitle(const std::string& title);
    bool focused() const { return focused_; }

    void makeCurrent();
    void swap();
    // Waits for the display's refresh on swap (true) or not; asked again only when it changes.
    void setVsync(bool on);
    // Stops the screen saver and display sleep while the game plays (touch games have no
    // keyboard activity to keep it awake).
    void keepScreenAwake(bool on);
    bool screenKeptAwake() const { return keepAwake_; }

    // Focus lost is the game's pause request; resized lets the renderer follow the drawable.
    std::function<void()> onFocusLost;
    std::function<void()> onFocusGained;
    std::function<void(glm::ivec2 drawable)> onResized;

    // Window events of this window, as the event pump hands them over.
    void handleEvent(const SDL_Event& e);
    unsigned id() const;
    SDL_Window* sdlWindow() const { return window_; }

private:
    Window() = default;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    glm::ivec2 headlessSize_{0};
    bool fullscreen_ = false;
    bool focused_ = true;
    bool keepAwake_ = false;
    bool ownsVideo_ = false;
    int swapInterval_ = -1;
};

} // namespace iw
