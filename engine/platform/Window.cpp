/*
 * Opens an SDL window with an OpenGL context, or makes a headless object with neither, and reports
 * size and focus changes through callbacks. A null window_ marks the headless form, and methods
 * such as size() and swap() branch on it before calling SDL. open() fills the object step by step,
 * and the destructor releases whatever was reached, so a failure halfway needs no cleanup code of
 * its own. SDL's window events come in through handleEvent(), which also keeps the focus flag.
 */
#include "engine/platform/Window.h"
#include "engine/core/Log.h"

#include <SDL.h>
#include <cstdlib>
#include <epoxy/gl.h>

namespace iw {

std::pair<int, int> WindowOptions::parseSize(const std::string& s) {
    size_t x = s.find('x');
    int w = 0, h = 0;
    try {
        if (x == std::string::npos) throw std::invalid_argument(s);
        size_t usedW = 0, usedH = 0;
        w = std::stoi(s.substr(0, x), &usedW);
        h = std::stoi(s.substr(x + 1), &usedH);
        // stoi stops quietly at the first character it can't use, so both numbers must have
        // consumed their whole part: in "12a0x720" it uses 2 characters while the 'x' is at 4, and
        // the size is refused.
        if (usedW != x || usedH != s.size() - x - 1) throw std::invalid_argument(s);
    } catch (const std::logic_error&) {
        // Both of stoi's exceptions, not a number and out of range, derive from logic_error, as
        // does the one thrown above, so each malformed size ends in this one message.
        throw std::invalid_argument("expects WIDTHxHEIGHT, got '" + s + "'");
    }
    if (w < 64 || h < 64 || w > 16384 || h > 16384)
        throw std::invalid_argument("size out of range (64 to 16384 a side): '" + s + "'");
    return {w, h};
}

std::unique_ptr<Window> Window::headless(int width, int height) {
    std::unique_ptr<Window> w(new Window());
    w->headlessSize_ = {width, height};
    return w;
}

std::unique_ptr<Window> Window::open(const WindowOptions& o) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw WindowError(std::string("no display available (") + SDL_GetError() +
                          "); run with --headless, or set SDL_VIDEODRIVER=offscreen to render screenshots");
    }
    std::unique_ptr<Window> w(new Window());
    // Set before anything below can throw, so that the destructor balances the SDL_InitSubSystem
    // call above even when no window gets made.
    w->ownsVideo_ = true;

    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (o.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                  o.height, flags);
    // Throwing destroys w, which shuts the video subsystem down again; the error text is copied
    // into the message before that happens.
    if (!w->window_)
        throw WindowError(std::string("cannot open a window (") + SDL_GetError() +
                          "); run with --headless if this machine has no display");
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_)
        throw WindowError(std::string("cannot create an OpenGL 3.3 core context (") + SDL_GetError() +
                          "); run with --headless");
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // The swap interval applies to the current context, hence the SDL_GL_MakeCurrent call just
    // before.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    w->swapInterval_ = o.vsync ? 1 : 0;
    w->fullscreen_ = o.fullscreen;
    log::info("window {}x{} ({}), GL {} on {}", o.width, o.height, SDL_GetCurrentVideoDriver(),
              reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return w;
}

std::unique_ptr<Window> Window::tryOffscreen(int width, int height, std::string* why) {
    // The offscreen driver is chosen only if the environment names neither a driver nor a display.
    // The setting stays in the process environment, so later calls to open() see it too.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.hidden = true;
    o.resizable = false;
    o.highDpi = false;
    o.vsync = false;
    try {
        return open(o);
    } catch (const WindowError& e) {
        if (why) *why = e.what();
        return nullptr;
    }
}

// The order matters: the context goes before the window it was made for, and the video subsystem
// goes last. Each step checks its own member, because open() may have thrown before reaching it.
Window::~Window() {
    if (keepAwake_) SDL_EnableScreenSaver();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

glm::ivec2 Window::size() const {
    if (!window_) return headlessSize_;
    glm::ivec2 s;
    SDL_GetWindowSize(window_, &s.x, &s.y);
    return s;
}

glm::ivec2 Window::drawableSize() const {
    if (!window_) return headlessSize_;
    glm::ivec2 s;
    SDL_GL_GetDrawableSize(window_, &s.x, &s.y);
    return s;
}

void Window::setFullscreen(bool on) {
    fullscreen_ = on;
    if (window_ && SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log::warn("fullscreen switch refused: {}", SDL_GetError());
    // Called directly rather than left to the event queue; SDL's size-changed event can bring the
    // same size again through handleEvent(), so the callback must tolerate repeats.
    if (window_ && onResized) onResized(drawableSize());
}

void Window::setSize(int width, int height) {
    if (!window_) {
        headlessSize_ = {width, height};
    } else {
        SDL_SetWindowSize(window_, width, height);
    }
    // A headless window gets no resize event from SDL, so this call is what tells its listener
    // about the new size.
    if (onResized) onResized(drawableSize());
}

void Window::setTitle(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void Window::makeCurrent() {
    if (context_) SDL_GL_MakeCurrent(window_, context_);
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::setVsync(bool on) {
    int want = on ? 1 : 0;
    if (!context_ || want == swapInterval_) return;
    makeCurrent();
    if (SDL_GL_SetSwapInterval(want) != 0) log::warn("cannot turn vsync {}: {}", on ? "on" : "off", SDL_GetError());
    // Recorded even if the driver refused, so repeating the same request neither asks nor warns
    // again.
    swapInterval_ = want;
}

void Window::keepScreenAwake(bool on) {
    keepAwake_ = on;
    if (!window_) return;
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

unsigned Window::id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

void Window::handleEvent(const SDL_Event& e) {
    // The id is compared only when there is a real window; a headless one takes any window event
    // it is handed.
    if (e.type != SDL_WINDOWEVENT || (window_ && e.window.windowID != id())) return;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
        // Minimizing can send both a minimized and a focus-lost event; the flag lets only the
        // first of them call onFocusLost. The gained and restored pair below works the same way.
        if (focused_) {
            focused_ = false;
            if (onFocusLost) onFocusLost();
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
        if (!focused_) {
            focused_ = true;
            if (onFocusGained) onFocusGained();
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (onResized) onResized(drawableSize());
        break;
    default:
        break;
    }
}

} // namespace iw
