/*
 * Turns the argument words into Options through CLI11, and derives from them the real-time limit,
 * the start scene and the game state to apply. Parser binds some options straight to Options
 * fields and others to plain members, which finish copies over once parsing has succeeded.
 * parseCommandLine returns CLI11's refusals as text, then checks for options that contradict each
 * other. Parsing writes only to its own result; applyGameState is the separate step that changes
 * the game's globals.
 */
#include "app/CommandLine.h"
#include "engine/platform/Window.h"
#include "engine/render/GraphicsSettings.h"
#include "game/core/GameConstants.h"
#include "kits/ads/AdService.h"
#include "kits/analytics/AnalyticsSink.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace iw::app {
namespace {

// from_chars stops at the first character it cannot use, so the end pointer must reach the end of
// the text: "1.5s" stops at the 's' and is refused. It does accept "inf" and "nan", which isfinite
// then turns away.
bool toDouble(const std::string& s, double& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

// A number too large for T sets an error code, so it is refused and does not wrap. A minus sign is
// read only for signed types, which makes "-1" fail for a uint64_t.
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

// Validators check the text before CLI11 converts it, so every refusal reads the same way
// ("--seconds: expects a positive number, got 'soon'") and names the option.
CLI::Validator number(double min, bool minIncluded, double max, const std::string& what) {
    // An empty return accepts the value. The empty description at the end keeps CLI11 from adding
    // text about the check to the option's type name in --help.
    return CLI::Validator(
        [=](std::string& v) -> std::string {
            double d = 0;
            // minIncluded decides the lower edge only; max is always accepted. For --frame-time (0
            // excluded, 10), "0" and "10.5" are refused and "10" passes.
            if (!toDouble(v, d) || d < min || (!minIncluded && d == min) || d > max) return "expects " + what + ", got '" + v + "'";
            return {};
        },
        "");
}

// Both limits are included: with 0 and 19, "19" passes, while "20" and "19.0" are refused.
template <class T>
CLI::Validator whole(T min, T max, const std::string& what) {
    return CLI::Validator(
        [=](std::string& v) -> std::string {
            T n{};
            if (!toInt(v, n) || n < min || n > max) return "expects " + what + ", got '" + v + "'";
            return {};
        },
        "");
}

CLI::Validator oneOf(const std::vector<std::string>& known) {
    // The list is copied into the check because it may be a temporary, as for --quality, and the
    // check runs only later, during parsing. The comparison is exact, so "High" is refused.
    return CLI::Validator(
        [known](std::string& v) -> std::string {
            if (std::find(known.begin(), known.end(), v) == known.end()) return "expects " + names(known) + ", got '" + v + "'";
            return {};
        },
        "");
}

// Serves as the upper limit for options that have no practical one.
constexpr double kHuge = 1e300;

// The one description of the command line: parsing, --help and the README follow it.
struct Parser {
    CLI::App app{"Ironwing: steer a transforming robot through a city, level by level.", "ironwing"};
    // CLI11 keeps addresses of these options and of the members below, and some callbacks capture
    // this. The Options object must outlive the parser, and the parser must stay where it was
    // built.
    Options& o;
    bool windowed = false;
    std::string window, safeArea, quality;
    // The starting values of these members do not reach Options: finish copies one only when its
    // option was given.
    double seconds = 0;
    int64_t frames = 0;
    double renderScale = 1;
    int level = 0;

    explicit Parser(Options& options) : o(options) {
        // Removes CLI11's built-in help flag, which would end parsing with an exception and clash
        // with the -h,--help added below. Help is then an ordinary bool for the caller to act on.
        app.set_help_flag();
        // These defaults apply only to options added afterwards, so this comes first. With
        // TakeLast, "--seed 1 --seed 2" gives 2 and is no error; without flag overrides,
        // "--quiet=false" is refused.
        app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
        app.get_formatter()->column_width(26);
        auto flag = [&](const char* name, bool& to, const char* help) { return app.add_flag(name, to, help); };
        flag("--headless", o.headless, "run every system but the window and the sound device");
        app.add_option("--seconds", seconds, "stop after N seconds of game time")
            ->type_name("N")->check(number(0, true, kHuge, "a positive number"));
        app.add_option("--frames", frames, "stop after N frames")
            ->type_name("N")->check(whole<int64_t>(0, INT64_MAX, "a whole number of frames"));
        app.add_option("--max-real-seconds", o.maxRealSeconds, "stop after S seconds of real time (headless default 600)")
            ->type_name("S")->check(number(0, false, kHuge, "a positive number of seconds"));
        app.add_option("--seed", o.seed, "seed of the random numbers (default 1)")
            ->type_name("N")->check(whole<uint64_t>(0, UINT64_MAX, "a whole number"));
        app.add_option("--frame-time", o.frameTime, "real seconds per frame of a headless run (default 1/60)")
            ->type_name("S")->check(number(0, false, 10, "a positive number of seconds up to 10"));
        app.add_option("--data-dir", o.dataDir, "keep saves, replays and the log in DIR (default $XDG_DATA_HOME/ironwing)")
            ->type_name("DIR");
        app.add_option("--assets", o.assetsDir, "read scenes and other assets from DIR")->type_name("DIR");
        app.add_option("--scene", o.scene, "start in scene NAME instead of the first one")->type_name("NAME");
        app.add_option("--level", level, "play level N (0..19) at once, in the scene GamePlay")
            ->type_name("N")->check(whole<int>(0, kLastLevel, "a level from 0 to " + std::to_string(kLastLevel)));
        app.add_option("--script", o.scriptFile, "play a scenario (--help-script lists its commands)")->type_name("FILE");
        app.add_option("--replay", o.replayFile, "play a recorded attempt back (see README: \"Replays\")")->type_name("FILE");
        app.add_option("--dump-state", o.dumpStateFile, "write the game state as JSON when the run ends")->type_name("FILE");
        // trigger_on_parse applies the option as soon as it is read, so among --window,
        // --fullscreen and --windowed the last one wins: "--fullscreen --window 800x600" ends in a
        // window, the reverse order in full screen.
        app.add_option("--window", window, "window size (default 1280x720)")
            ->type_name("WxH")
            ->check(CLI::Validator(
                [](std::string& v) -> std::string {
                    // parseCommandLine catches only CLI11's own errors, so an invalid_argument has
                    // to become a returned message here.
                    try {
                        WindowOptions::parseSize(v);
                    } catch (const std::invalid_argument& e) {
                        return e.what();
                    }
                    return {};
                },
                ""))
            ->trigger_on_parse()
            ->each([this](const std::string&) { o.fullscreen = false; }); // a size asks for a window
        flag("--fullscreen", o.fullscreen, "full screen")->trigger_on_parse();
        // The bool only gives CLI11 somewhere to store the flag; the callback does the work.
        flag("--windowed", windowed, "a window (after --fullscreen)")->trigger_on_parse()->each([this](const std::string&) {
            o.fullscreen = false;
        });
        app.add_option("--safe-area", safeArea, "pixels the UI keeps clear of at each edge (a notch), e.g. 90,0,90,0")
            ->type_name("L,T,R,B")
            ->check(CLI::Validator(
                [](std::string& v) -> std::string {
                    return parseInsets(v) ? "" : "expects four pixel counts L,T,R,B, got '" + v + "'";
                },
                ""));
        app.add_option("--screenshot", o.screenshotFile, "write a PNG of the frame at the time given by --at (also headless)")
            ->type_name("FILE");
        app.add_option("--at", o.screenshotAt, "game time of the screenshot (default 0: the first frame)")
            ->type_name("SECONDS")->check(number(0, true, kHuge, "a positive number"));
        app.add_option("--quality", quality, "picture quality preset: low, medium or high (default: the settings screen's, else by the renderer)")
            ->type_name("PRESET")->check(oneOf({"low", "medium", "high"}));
        app.add_option("--render-scale", renderScale, "draw the 3D at this fraction of the window, 0.5 to 1")
            ->type_name("F")->check(number(0.5, true, 1, "a fraction from 0.5 to 1"));
        app.add_option("--ads", o.ads, "advert back end: " + names(kits::AdService::backendNames()) + " (default: assets/settings.json)")
            ->type_name("NAME")->check(oneOf(kits::AdService::backendNames()));
        app.add_option("--analytics", o.analytics,
                       "analytics back end: " + names(kits::AnalyticsSink::backendNames()) + " (default: assets/settings.json)")
            ->type_name("NAME")->check(oneOf(kits::AnalyticsSink::backendNames()));
        flag("--quiet", o.quiet, "only warnings and errors on the terminal");
        flag("--stats", o.stats, "show the frame statistics on screen (F3 toggles them)");
        flag("--version", o.version, "print the version and exit");
        flag("--help-script", o.helpScript, "list the scenario script commands and exit");
        flag("-h,--help", o.help, "print this text and exit");
    }

    // Reads exactly four comma-separated numbers from 0 to 10000, fractions included, or returns
    // nullopt. It serves both as the check of --safe-area and as its conversion in finish.
    static std::optional<std::array<float, 4>> parseInsets(const std::string& v) {
        std::array<float, 4> in{};
        size_t start = 0;
        for (int i = 0; i < 4; ++i) {
            size_t comma = v.find(',', start);
            // The first three pieces must end at a comma and the fourth must not. "1,2,3" fails at
            // i = 2, where no comma is left, and "1,2,3,4,5" fails at i = 3, where one still
            // follows.
            if ((i < 3) != (comma != std::string::npos)) return std::nullopt;
            double d = 0;
            if (!toDouble(v.substr(start, i < 3 ? comma - start : std::string::npos), d) || d < 0 || d > 10000) return std::nullopt;
            in[i] = static_cast<float>(d);
            // After the last piece comma is npos and this wraps to 0, but the loop ends before
            // start is read again.
            start = comma + 1;
        }
        return in;
    }

    // Values CLI11 holds as given, turned into the options' own types.
    void finish() {
        // count tells a given option from an absent one, so an optional stays empty unless the
        // user named it, even if the value equals a default.
        if (app.count("--seconds")) o.seconds = seconds;
        if (app.count("--frames")) o.frames = frames;
        if (app.count("--level")) o.level = level;
        if (app.count("--window")) {
            auto [w, h] = WindowOptions::parseSize(window);
            o.windowWidth = w;
            o.windowHeight = h;
        }
        // The option's check has already refused text for which parseInsets returns nullopt, so
        // the result is dereferenced directly.
        if (app.count("--safe-area")) o.safeAreaInsets = *parseInsets(safeArea);
        if (app.count("--quality")) {
            GraphicsSettings::Quality q{};
            // The result is not looked at because the check lets only low, medium and high
            // through.
            GraphicsSettings::parse(quality, q);
            o.quality = q;
        }
        if (app.count("--render-scale")) o.renderScale = static_cast<float>(renderScale);
    }
};

} // namespace

std::optional<double> realTimeLimit(const Options& o) {
    // An explicit limit beats the headless default: headless with --max-real-seconds 5 gives 5,
    // headless alone gives 600, and a windowed run without the option has no limit.
    if (o.maxRealSeconds) return o.maxRealSeconds;
    if (o.headless) return kHeadlessMaxRealSeconds;
    return std::nullopt;
}

std::string usage() {
    // Nothing is parsed here; the options only give the parser something to bind to.
    Options o;
    Parser p(o);
    return p.app.help();
}

// args holds the words after the program name, since this CLI11 overload does not skip one. After
// an error the options may be partly filled, so callers must look at error first.
ParseResult parseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Parser p(r.options);
    // CLI11 takes the words last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        // parse throws on a refusal, so finish runs only on values that passed their checks.
        p.app.parse(reversed);
        p.finish();
    } catch (const CLI::ExtrasError&) {
        // ExtrasError is itself a ParseError, so its handler has to come first. Only the first
        // leftover word is named.
        std::vector<std::string> extra = p.app.remaining();
        r.error = "unknown option '" + (extra.empty() ? std::string("?") : extra.front()) + "'";
        return r;
    } catch (const CLI::ParseError& e) {
        r.error = e.what();
        // CLI11 names a flag without its dashes here.
        const std::string override = " was given a disallowed flag override";
        // "quiet was given a disallowed flag override" becomes "--quiet takes no value".
        if (r.error.ends_with(override)) r.error = "--" + r.error.substr(0, r.error.size() - override.size()) + " takes no value";
        return r;
    }
    // Each option is valid alone here, so only combinations are left to check. --level with
    // --scene GamePlay is allowed, as both ask for the same scene.
    const Options& o = r.options;
    if (o.level && !o.scene.empty() && o.scene != "GamePlay")
        r.error = "--level plays in the scene GamePlay and cannot start in '" + o.scene + "'";
    else if (!o.replayFile.empty() && !o.scriptFile.empty())
        r.error = "--replay plays recorded input and cannot run a --script as well";
    return r;
}

std::string startScene(const Options& o, const std::string& firstScene) {
    if (!o.scene.empty()) return o.scene;
    if (o.level) return "GamePlay";
    return firstScene;
}

void applyGameState(const Options& o) {
    if (o.level) {
        game::GameConstants::currentLevel = *o.level;
        game::GameConstants::PlayLevel = true;
    }
    // Without either flag the current graphics settings are left alone.
    if (o.quality || o.renderScale) {
        GraphicsSettings g = GraphicsSettings::current();
        // The preset goes first so that an explicit --render-scale wins over whatever scale it
        // brings.
        if (o.quality) g = GraphicsSettings::forPreset(*o.quality, g);
        if (o.renderScale) g.renderScale = *o.renderScale;
        GraphicsSettings::set(g.clamped());
    }
}

} // namespace iw::app
