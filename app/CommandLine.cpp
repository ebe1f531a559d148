#include "app/CommandLine.h"
#include "engine/platform/Window.h"
#include "game/core/GameConstants.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace iw::app {
namespace {

bool toDouble(const std::string& s, double& out) {
    try {
        size_t used = 0;
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out);
    } catch (...) {
        return false;
    }
}

template <class T>
bool toInt(const std::string& s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

std::string names(const std::vector<std::string>& list) {
    std::string out;
    for (size_t i = 0; i < list.size(); ++i) out += (i == 0 ? "" : i + 1 == list.size() ? " or " : ", ") + list[i];
    return out;
}

} // namespace

std::optional<double> realTimeLimit(const Options& o) {
    if (o.maxRealSeconds) return o.maxRealSeconds;
    if (o.headless) return kHeadlessMaxRealSeconds;
    return std::nullopt;
}

std::string usage() {
    return R"(Usage: ironwing [options]

  --headless            run every system but the window and the sound device
  --seconds N           stop after N seconds of game time
  --frames N            stop after N frames
  --max-real-seconds S  stop after S seconds of real time (headless default 600)
  --seed N              seed of the random numbers (default 1)
  --frame-time S        real seconds per frame of a headless run (default 1/60)
  --data-dir DIR        keep saves and the log in DIR (default $XDG_DATA_HOME/ironwing)
  --assets DIR          read scenes and other assets from DIR
  --scene NAME          start in scene NAME instead of the first one
  --script FILE         play a scenario (see README: "Scenario scripts")
  --dump-state FILE     write the game state as JSON when the run ends
  --window WxH          window size (default 1280x720)
  --fullscreen          full screen; --windowed for a window
  --safe-area L,T,R,B   pixels the UI keeps clear of at each edge (a notch), e.g. 90,0,90,0
  --screenshot FILE     write a PNG of the frame at the time given by --at (also headless)
  --at SECONDS          game time of the screenshot (default 0: the first frame)
  --level N             play level N (0..19) at once, in the scene GamePlay
  --ads NAME            advert back end: none, demo or recording (default: assets/settings.json)
  --analytics NAME      analytics back end: log, file or recording (default: assets/settings.json)
  --quiet               only warnings and errors on the terminal
  --stats               show the frame statistics on screen (F3 toggles them)
  --version             print the version and exit
  --help                print this text and exit
)";
}

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    using Setter = std::function<std::string(const std::string&)>;
    auto number = [](double& dst, bool positive) -> Setter {
        return [&dst, positive](const std::string& v) -> std::string {
            double d;
            if (!toDouble(v, d) || (positive && d <= 0) || d < 0) return "expects a positive number, got '" + v + "'";
            dst = d;
            return {};
        };
    };
    double seconds = 0, frameTime = 0;
    const std::map<std::string, Setter> withValue = {
        {"--seconds", [&](const std::string& v) {
             std::string e = number(seconds, false)(v);
             if (e.empty()) o.seconds = seconds;
             return e;
         }},
        {"--max-real-seconds", [&](const std::string& v) -> std::string {
             double d = 0;
             if (!toDouble(v, d) || d <= 0) return "expects a positive number of seconds, got '" + v + "'";
             o.maxRealSeconds = d;
             return {};
         }},
        {"--frames", [&](const std::string& v) -> std::string {
             int64_t n;
             if (!toInt(v, n) || n < 0) return "expects a whole number of frames, got '" + v + "'";
             o.frames = n;
             return {};
         }},
        {"--seed", [&](const std::string& v) -> std::string {
             if (!toInt(v, o.seed)) return "expects a whole number, got '" + v + "'";
             return {};
         }},
        {"--frame-time", [&](const std::string& v) {
             std::string e = number(frameTime, true)(v);
             if (e.empty()) o.frameTime = frameTime;
             return e;
         }},
        {"--data-dir", [&](const std::string& v) { o.dataDir = v; return std::string(); }},
        {"--assets", [&](const std::string& v) { o.assetsDir = v; return std::string(); }},
        {"--scene", [&](const std::string& v) { o.scene = v; return std::string(); }},
        {"--script", [&](const std::string& v) { o.scriptFile = v; return std::string(); }},
        {"--dump-state", [&](const std::string& v) { o.dumpStateFile = v; return std::string(); }},
        {"--screenshot", [&](const std::string& v) { o.screenshotFile = v; return std::string(); }},
        {"--at", [&](const std::string& v) { return number(o.screenshotAt, false)(v); }},
        {"--ads", [&](const std::string& v) -> std::string {
             const auto& known = kits::AdService::backendNames();
             if (std::find(known.begin(), known.end(), v) == known.end())
                 return "expects " + names(known) + ", got '" + v + "'";
             o.ads = v;
             return {};
         }},
        {"--analytics", [&](const std::string& v) -> std::string {
             const auto& known = kits::AnalyticsSink::backendNames();
             if (std::find(known.begin(), known.end(), v) == known.end())
                 return "expects " + names(known) + ", got '" + v + "'";
             o.analytics = v;
             return {};
         }},
        {"--level", [&](const std::string& v) -> std::string {
             int n = -1;
             if (!toInt(v, n) || n < 0 || n > kLastLevel)
                 return "expects a level from 0 to " + std::to_string(kLastLevel) + ", got '" + v + "'";
             o.level = n;
             return {};
         }},
        {"--safe-area", [&](const std::string& v) -> std::string {
             std::array<float, 4> in{};
             size_t start = 0;
             for (int i = 0; i < 4; ++i) {
                 size_t comma = v.find(',', start);
                 if ((i < 3) != (comma != std::string::npos)) return "expects four pixel counts L,T,R,B, got '" + v + "'";
                 double d;
                 std::string part = v.substr(start, i < 3 ? comma - start : std::string::npos);
                 if (!toDouble(part, d) || d < 0 || d > 10000) return "expects four pixel counts L,T,R,B, got '" + v + "'";
                 in[i] = static_cast<float>(d);
                 start = comma + 1;
             }
             o.safeAreaInsets = in;
             return {};
         }},
        {"--window", [&](const std::string& v) -> std::string {
             try {
                 WindowOptions w = WindowOptions::fromArgs({"--window", v}, {});
                 o.windowWidth = w.width;
                 o.windowHeight = w.height;
                 o.fullscreen = false;
             } catch (const std::invalid_argument& e) {
                 std::string m = e.what();
                 return m.substr(m.find(' ') + 1); // without the repeated option name
             }
             return {};
         }},
    };
    bool windowed = false;
    const std::map<std::string, bool*> flags = {{"--headless", &o.headless}, {"--quiet", &o.quiet},
                                                {"--help", &o.help},         {"-h", &o.help},
                                                {"--version", &o.version},   {"--fullscreen", &o.fullscreen},
                                                {"--windowed", &windowed},   {"--stats", &o.stats}};

    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool hasInline = false;
        if (size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            hasInline = true;
        }
        if (auto f = flags.find(a); f != flags.end() && !hasInline) {
            *f->second = true;
            if (a == "--windowed") o.fullscreen = false;
            continue;
        }
        auto s = withValue.find(a);
        if (s == withValue.end()) {
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
        if (!hasInline) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return r;
            }
            value = args[++i];
        }
        if (std::string e = s->second(value); !e.empty()) {
            r.error = a + " " + e;
            return r;
        }
    }
    if (o.level && !o.scene.empty() && o.scene != "GamePlay")
        r.error = "--level plays in the scene GamePlay and cannot start in '" + o.scene + "'";
    return r;
}

std::string startScene(const Options& o, const std::string& firstScene) {
    if (!o.scene.empty()) return o.scene;
    if (o.level) return "GamePlay";
    return firstScene;
}

void applyGameState(const Options& o) {
    if (!o.level) return;
    game::GameConstants::currentLevel = *o.level;
    game::GameConstants::PlayLevel = true;
}

} // namespace iw::app
