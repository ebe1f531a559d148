/*
 * Turns a line-based scenario into checked commands and plays them against the running engine.
 * parse splits each line into words, binds it to its row in the verbs table and runs that row's
 * check, so bad lines surface before playing starts. pollInput then calls the rows' run functions
 * in order until one returns false, and calls the same one again on the next frame. Touches, keys,
 * axes and tilt go through feed, while press by path calls the Control directly. Commands report
 * trouble through fail, which keeps the first message, and the loop stops on it.
 */
#include "app/ScriptRunner.h"

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Control.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputFeed.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/store/KeyValueStore.h"
#include "kits/ads/DemoAdService.h"
#include "kits/ads/RecordingAdService.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>

namespace iw::app {
namespace {

// A quote or # has its special meaning at the start of a word and nowhere else: a#b stays one
// word, and a"b c" splits into a"b and c". A blank or comment line gives an empty list.
std::vector<std::string> tokenize(const std::string& line, const std::string& where) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (std::isspace(static_cast<unsigned char>(line[i]))) { ++i; continue; }
        if (line[i] == '#') break;
        std::string tok;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char ch = line[i++];
                // A backslash takes the next character as it is, so \" puts a quote in the word
                // and \n puts in the letter n, not a line break.
                if (ch == '\\' && i < line.size()) { tok += line[i++]; continue; }
                if (ch == '"') { closed = true; break; }
                tok += ch;
            }
            if (!closed) throw ScriptError(where + "unclosed quote");
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) tok += line[i++];
        }
        // Pushed even when empty, so "" counts as an argument and can stand for an empty string
        // value.
        out.push_back(tok);
    }
    return out;
}

// A number in double's range; a value beyond it ("1e999") is not one.
bool isNumber(const std::string& s, double* out = nullptr) {
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The whole word has to be used up: "12abc" parses as 12 but leaves p short of the end.
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
    if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) return false;
    if (out) *out = d;
    return true;
}

// A word validate() has already checked to be a number.
double num(const std::string& s) {
    double d = 0;
    if (!isNumber(s, &d)) throw std::invalid_argument("'" + s + "' is not a number");
    return d;
}
// The range is tested before the cast because converting a double too large for a float is
// undefined. 1e39 passes isNumber yet throws here; pollInput turns the exception into a failure
// with file and line.
float numf(const std::string& s) {
    double d = num(s);
    if (std::fabs(d) > std::numeric_limits<float>::max()) throw std::out_of_range("'" + s + "' is beyond a float's range");
    return static_cast<float>(d);
}

// True for a whole word that fits an int, so a later std::stoi on it cannot throw. "2147483648",
// "1.5" and an empty word are all refused.
bool isInt(const std::string& s) {
    int v;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
    // The margin grows with the second value but does not shrink below 1e-4: against 2000 a
    // difference of 0.2 passes, against 0.5 just 0.0001. Integers and floats compare alike, so 3
    // equals 3.0.
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= 1e-4 * std::max(1.0, std::abs(b.get<double>()));
    // Arrays compare element by element to give vectors the same margin. Arrays of unequal length,
    // and objects, fall through to the exact comparison below.
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// Null stands both for no current scene and for a path that finds nothing, so callers test one
// pointer.
GameObject* findAny(const std::string& path) {
    Scene* s = Scene::current();
    return s ? s->find(path, true) : nullptr;
}

// What a finger on `o` is handed to: the same rule as the UI's hit test, on this object only.
Component* touchTargetOn(GameObject& o) {
    // The first live, enabled match in component order wins. A disabled control is passed over, so
    // a later one on the same object can still be the target.
    for (auto& comp : o.components()) {
        Component* c = comp.get();
        if (c->destroyed() || !c->enabled()) continue;
        if (dynamic_cast<ui::PointerTarget*>(c) || dynamic_cast<Control*>(c)) return c;
    }
    return nullptr;
}

std::string pathOf(const GameObject& o) {
    std::string p = o.path();
    return p.starts_with('/') ? p : "/" + p;
}

// A player's input goes through the run's feed, so a replay records it as it records real touches.
using Kind = ui::InputEvent::Kind;
// Without a current feed the event goes straight to the UI and the bindings, so input commands
// also work in a run that has no feed.
bool feed(const ui::InputEvent& e) {
    if (ui::InputFeed* f = ui::InputFeed::current()) return f->deliver(e);
    return ui::InputFeed::deliverTo(ui::UiSystem::instance(), InputBindings::instance(), e);
}
ui::InputEvent pointer(Kind kind, int id, glm::vec2 at) { return {kind, id, {}, {at, 0.0f}}; }

std::string pixels(glm::vec2 p) { return std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y))); }

} // namespace

// What a verb's check gets: the command and where it stands, with the checks verbs share.
struct ScriptCheck {
    const ScriptCommand& c;
    const std::string& where;

    [[noreturn]] void fail(const std::string& why) const { throw ScriptError(where + why); }
    [[noreturn]] void usage() const { fail("usage: " + c.row->usage); }
    // The index must lie within args. Rows can rely on that because parse tests the argument count
    // before it calls a check.
    void number(size_t i) const {
        double d = 0;
        if (!isNumber(c.args[i], &d)) fail("'" + c.args[i] + "' is not a number (usage: " + c.row->usage + ")");
        // Values go to float fields and axes: one beyond a float's range is a typo, not a value.
        if (std::fabs(d) > std::numeric_limits<float>::max()) fail("'" + c.args[i] + "' is out of range");
    }
    void integer(size_t i, const std::string& why) const {
        if (!isInt(c.args[i])) fail(why);
    }
};

namespace {

// The verb's row guarantees just two words, so each kind tests its own count here. assertion()
// indexes up to a[4] on the strength of these tests; a new kind needs a branch in both functions.
void checkAssertion(const ScriptCheck& k) {
    const ScriptCommand& c = k.c;
    const std::string& kind = c.args[0];
    if (kind == "active" || kind == "inactive" || kind == "exists" || kind == "missing") {
        if (c.args.size() != 2) k.fail("usage: assert " + kind + " PATH");
    } else if (kind == "field") {
        // At least four words, not exactly four, because a JSON value such as [1, 2] is split into
        // several words. The value itself is taken from c.rest.
        if (c.args.size() < 4 || c.args[2] != "==" || c.args[1].find(':') == std::string::npos ||
            c.args[1].rfind('.') < c.args[1].find(':'))
            k.fail("usage: assert field PATH:Type.field == VALUE");
        if (!nlohmann::json::accept(c.rest)) k.fail("the value must be JSON: " + c.rest);
    } else if (kind == "store" && c.args.size() == 3 && c.args[2] == "absent") {
    } else if (kind == "store") {
        // "assert store int coins == 5" gives the five words store, int, coins, == and 5. A string
        // value with spaces must therefore be quoted to stay one word.
        if (c.args.size() != 5 || c.args[3] != "==" || (c.args[1] != "int" && c.args[1] != "float" && c.args[1] != "string"))
            k.fail("usage: assert store int|float|string KEY == VALUE | assert store KEY absent");
        if (c.args[1] == "int") k.integer(4, "'" + c.args[4] + "' is not an int");
        if (c.args[1] == "float" && !isNumber(c.args[4])) k.fail("'" + c.args[4] + "' is not a number");
    } else if (kind == "log") {
        if (c.args.size() != 2) k.fail("usage: assert log TEXT");
    } else if (kind == "journal") {
        if (c.args.size() != 4 || (c.args[2] != "contains" && c.args[2] != "lacks" && c.args[2] != "count") ||
            (c.args[2] == "count" && !isInt(c.args[3])))
            k.fail("usage: assert journal CHANNEL contains|lacks TEXT | assert journal CHANNEL count N");
    } else {
        k.fail("unknown assertion '" + kind + "'");
    }
}

} // namespace

// Stops at the first bad line by throwing ScriptError, so a caller gets a fully checked script or
// none. Blank and comment lines yield no command but still count in the line numbers.
Script Script::parse(const std::string& text, const std::string& file) {
    Script s;
    s.file = file;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string where = file + ":" + std::to_string(n) + ": ";
        auto words = tokenize(line, where);
        if (words.empty()) continue;
        ScriptCommand c;
        c.line = n;
        c.verb = words[0];
        c.args.assign(words.begin() + 1, words.end());
        // The value is cut from the raw line because tokenize strips the quotes that JSON strings
        // need. For "assert field A:B.c == [1, 2] # note" rest becomes " [1, 2]"; the leading
        // space does not matter to the JSON parser.
        if (size_t eq = line.find("=="); eq != std::string::npos) {
            c.rest = line.substr(eq + 2);
            size_t hash = c.rest.find(" #");
            if (hash != std::string::npos) c.rest = c.rest.substr(0, hash);
        }
        // The pointer leads into the static verbs table, which is not changed after it is built,
        // so it stays valid when the command is moved or the script copied.
        c.row = ScriptRunner::findVerb(c.verb);
        if (!c.row) {
            std::string known;
            for (const ScriptVerb& v : ScriptRunner::verbs()) known += (known.empty() ? "" : ", ") + v.name;
            throw ScriptError(where + "unknown command '" + c.verb + "' (commands: " + known + ")");
        }
        int n = static_cast<int>(c.args.size());
        // The count is tested before the row's check runs, since checks index args without looking
        // at its size. A maxArgs of -1 lifts the upper limit.
        if (n < c.row->minArgs || (c.row->maxArgs >= 0 && n > c.row->maxArgs)) throw ScriptError(where + "usage: " + c.row->usage);
        // ScriptCheck holds references to c and where, so it must not outlive this call, and c may
        // be moved away only afterwards.
        if (c.row->check) c.row->check(ScriptCheck{c, where});
        s.commands.push_back(std::move(c));
    }
    return s;
}

Script Script::load(const std::string& path) {
    // Binary mode leaves a carriage return at the end of each line of a CRLF file. That does no
    // harm: tokenize and the JSON parser both treat it as whitespace.
    std::ifstream f(path, std::ios::binary);
    if (!f) throw ScriptError(path + ": cannot read the script");
    std::stringstream ss;
    ss << f.rdbuf();
    return parse(ss.str(), path);
}

// Lifts go to the UI directly, not through feed. pointerIsDown is asked first because the UI may
// have dropped a finger that held_ still lists.
ScriptRunner::~ScriptRunner() {
    if (ui::UiSystem* ui = ui::UiSystem::instance())
        for (auto& [path, f] : held_)
            if (ui->pointerIsDown(f.id)) ui->pointerUp(f.id, f.at);
}

// Commands that finish at once share a frame: "tap A", "tap B", "wait 1" performs both taps and
// starts the wait in one call. A command that fails may still return true; the loop condition then
// ends the run.
void ScriptRunner::pollInput() {
    while (!finished() && !failed()) {
        const ScriptCommand& c = script_.commands[next_];
        try {
            // Leaving without advancing next_ is what makes a waiting command run again on the
            // next frame.
            if (!c.row->run(*this, c)) return;
        } catch (const std::exception& e) {
            // Whatever a command runs into ends the run with its file and line, never bare.
            fail(c, std::string("cannot run '") + c.verb + "': " + e.what());
            return;
        }
        ++next_;
    }
}

// Later messages are dropped, so the reported line is the one where the trouble began and not a
// consequence of it.
void ScriptRunner::fail(const ScriptCommand& c, const std::string& why) {
    if (failure_.empty()) failure_ = script_.file + ":" + std::to_string(c.line) + ": " + why;
}

// The first call sets the goal and returns false; later calls compare the clock with it. "wait 0"
// thus still lasts until the next frame, while "wait-frames 0" finishes at once. "wait-frames 2"
// begun at frame 10 ends at frame 12.
bool ScriptRunner::wait(const ScriptCommand& c) {
    const auto& a = c.args;
    if (!waiting_) {
        waiting_ = true;
        // The watch for stalled game time starts with the wait, so time that stood still before it
        // is not counted.
        heldSince_ = Time::unscaledTime();
        heldAt_ = Time::time();
        if (c.verb == "wait") waitUntil_ = Time::time() + num(a[0]);
        else if (c.verb == "wait-real") waitUntil_ = Time::unscaledTime() + num(a[0]);
        else waitFrame_ = Time::frameCount() + std::stoll(a[0]);
        if (c.verb == "wait-frames" && std::stoll(a[0]) == 0) { waiting_ = false; return true; }
        return false;
    }
    // The small slack keeps rounding in the summed frame times from costing an extra frame when
    // the clock lands just short of the goal. Frame counts are integers and need none.
    bool done = c.verb == "wait"        ? Time::time() + 1e-9 >= waitUntil_
                : c.verb == "wait-real" ? Time::unscaledTime() + 1e-9 >= waitUntil_
                                        : Time::frameCount() >= waitFrame_;
    // Must be cleared on completion, or the next wait command would skip its setup and compare
    // against this one's old goal.
    if (done) waiting_ = false;
    if (!done && c.verb == "wait") {
        // Game time held at scale 0 (a full-screen card nobody closes) never ends the wait.
        if (Time::time() != heldAt_) heldAt_ = Time::time(), heldSince_ = Time::unscaledTime();
        else if (Time::unscaledTime() - heldSince_ >= kHeldWaitLimit)
            fail(c, "wait " + a[0] + " cannot end: game time has stood still for " + std::to_string(int(kHeldWaitLimit)) +
                        " s of real time (time scale " + std::to_string(Time::timeScale()) + ")");
    }
    return done;
}

// Names match exactly, case included. Null means an unknown verb, which parse reports with the
// list of known ones.
const ScriptVerb* ScriptRunner::findVerb(const std::string& name) {
    for (const ScriptVerb& v : verbs())
        if (v.name == name) return &v;
    return nullptr;
}

std::string ScriptRunner::verbHelp() {
    std::string out = "Scenario script commands (one a line, # starts a comment, \"quoted words\" keep spaces):\n\n";
    for (const ScriptVerb& v : verbs()) out += "  " + v.usage + "\n      " + v.help + "\n";
    return out;
}

// Lambdas in a member: the rows reach the runner's own state.
const std::vector<ScriptVerb>& ScriptRunner::verbs() {
    using Check = ScriptCheck;
    using C = const ScriptCommand&;
    auto waiter = [](ScriptRunner& r, C c) { return r.wait(c); };
    // number comes first so that num cannot throw on a word that is not a number; the author of
    // the script sees a ScriptError with file and line instead.
    auto waitCheck = [](const Check& k) {
        k.number(0);
        if (num(k.c.args[0]) < 0) k.fail("a wait cannot be negative");
    };
    auto onScreen = [](ScriptRunner& r, C c) { r.pressOnScreen(c); return true; };
    auto byPath = [](ScriptRunner& r, C c) { r.pressByPath(c); return true; };
    // One lambda serves three verbs by exclusion: "key" is neither of the other two names, so it
    // sends the down and then the up event in the same call.
    auto key = [](ScriptRunner& r, C c) {
        InputBindings* b = InputBindings::instance();
        if (!b) { r.fail(c, "no key bindings in this run"); return true; }
        if (c.verb != "key-up") feed({Kind::KeyDown, 0, c.args[0]});
        if (c.verb != "key-down") feed({Kind::KeyUp, 0, c.args[0]});
        return true;
    };
    // Built once, on first use, and constant from then on, because parsed commands keep pointers
    // to its rows. The columns are name, fewest and most arguments, usage, help, check and run; a
    // null check means the count is enough.
    static const std::vector<ScriptVerb> table = {
        {"wait", 1, 1, "wait SECONDS", "wait that much game time", waitCheck, waiter},
        {"wait-real", 1, 1, "wait-real SECONDS", "wait that much real time", waitCheck, waiter},
        {"wait-frames", 1, 1, "wait-frames N", "wait N frames",
         [](const Check& k) {
             // isInt goes first so std::stoi sees only words it can convert. Zero is allowed.
             if (!isInt(k.c.args[0]) || std::stoi(k.c.args[0]) < 0) k.fail("wait-frames needs a whole number");
         },
         waiter},
        {"tap", 1, 1, "tap PATH", "a finger down and up at the centre of the control on screen, through the UI's hit test",
         nullptr, onScreen},
        {"hold", 1, 1, "hold PATH", "a finger down on the control on screen, until release", nullptr, onScreen},
        {"release", 1, 1, "release PATH", "lift the finger hold put down, where it went down", nullptr, onScreen},
        {"press", 1, 1, "press PATH", "press and release the control by its path, whatever covers it", nullptr, byPath},
        {"press-down", 1, 1, "press-down PATH", "press the control by its path", nullptr, byPath},
        {"press-up", 1, 1, "press-up PATH", "release the control pressed by its path", nullptr, byPath},
        {"axis", 2, 2, "axis NAME VALUE", "set a named input axis (Horizontal, Vertical, ...) to -1..1",
         [](const Check& k) { k.number(1); },
         [](ScriptRunner&, C c) {
             feed({Kind::Axis, 0, c.args[0], {numf(c.args[1]), 0.0f, 0.0f}});
             return true;
         }},
        {"tilt", 3, 3, "tilt X Y Z", "set the accelerometer reading (g)",
         [](const Check& k) { k.number(0), k.number(1), k.number(2); },
         [](ScriptRunner&, C c) {
             feed({Kind::Tilt, 0, {}, {numf(c.args[0]), numf(c.args[1]), numf(c.args[2])}});
             return true;
         }},
        {"back", 0, 0, "back", "press the back key", nullptr,
         [](ScriptRunner&, C) {
             feed({Kind::Back});
             return true;
         }},
        {"touch", 2, 2, "touch X Y", "a finger down and up at screen fractions (0 0 top-left); skips a skippable video",
         [](const Check& k) {
             k.number(0), k.number(1);
             double x = num(k.c.args[0]), y = num(k.c.args[1]);
             if (x < 0 || x > 1 || y < 0 || y > 1) k.fail("touch takes screen fractions 0..1 (0 0 is top-left)");
         },
         [](ScriptRunner&, C c) {
             // Where a player would touch: the UI under it, and any video that a touch skips.
             feed({Kind::ScreenTouch});
             if (ui::UiSystem* ui = ui::UiSystem::instance()) {
                 glm::vec2 size = ui->screenSize();
                 // Script fractions count down from the top while UI pixels count up from the
                 // bottom, hence the flip. On a 1000 by 800 screen "touch 0.25 0.1" lands at x
                 // 250, y 720.
                 glm::vec2 p(numf(c.args[0]) * size.x, (1.0f - numf(c.args[1])) * size.y);
                 feed(pointer(Kind::PointerDown, 0, p));
                 feed(pointer(Kind::PointerUp, 0, p));
             }
             return true;
         }},
        {"key", 1, 1, "key NAME", "a key pressed and released, through the binding table", nullptr, key},
        {"key-down", 1, 1, "key-down NAME", "a key held, through the binding table", nullptr, key},
        {"key-up", 1, 1, "key-up NAME", "a held key let go", nullptr, key},
        {"set", 3, 3, "set int|float|string KEY VALUE", "write a stored value",
         [](const Check& k) {
             const std::string& type = k.c.args[0];
             if (type != "int" && type != "float" && type != "string") k.usage();
             if (type == "int") k.integer(2, "'" + k.c.args[2] + "' is not an int");
             if (type == "float") k.number(2);
         },
         [](ScriptRunner&, C c) {
             KeyValueStore& store = KeyValueStore::global();
             if (c.args[0] == "int") store.setInt(c.args[1], std::stoi(c.args[2]));
             else if (c.args[0] == "float") store.setFloat(c.args[1], numf(c.args[2]));
             else store.setString(c.args[1], c.args[2]);
             return true;
         }},
        {"call", 2, -1, "call PATH Type.operation [ARG...]", "call a component's bindable operation (JSON arguments)",
         [](const Check& k) {
             if (k.c.args[1].find('.') == std::string::npos) k.usage();
         },
         [](ScriptRunner& r, C c) {
             const auto& a = c.args;
             GameObject* o = findAny(a[0]);
             size_t dot = a[1].find('.');
             // Splits at the first dot: "Shop.buy" gives type Shop and operation buy. The check
             // has made sure that a dot is there.
             std::string type = a[1].substr(0, dot), method = a[1].substr(dot + 1);
             Component* comp = o ? findComponentOn(*o, type) : nullptr;
             if (!comp) { r.fail(c, "no " + type + " on '" + a[0] + "'"); return true; }
             nlohmann::json args = nlohmann::json::array();
             // A word that is valid JSON is passed as such, so 5 becomes a number and true a
             // boolean; anything else becomes a string. tokenize has removed the outer quotes, so
             // the string 5 has to be written "\"5\"".
             for (size_t i = 2; i < a.size(); ++i)
                 args.push_back(nlohmann::json::accept(a[i]) ? nlohmann::json::parse(a[i]) : nlohmann::json(a[i]));
             try {
                 if (!callOperation(*comp, method, args)) r.fail(c, type + " has no operation '" + method + "'");
             } catch (const FieldError& e) {
                 // Caught here so the message names the operation; left to pollInput it would name
                 // just the verb.
                 r.fail(c, a[1] + ": " + e.what());
             }
             return true;
         }},
        {"echo", 1, -1, "echo TEXT", "write a line to the log", nullptr,
         [](ScriptRunner&, C c) {
             std::string text;
             for (auto& w : c.args) text += (text.empty() ? "" : " ") + w;
             log::info("script: {}", text);
             return true;
         }},
        {"quit", 0, 0, "quit", "end the run now", nullptr,
         [](ScriptRunner& r, C) {
             // finished() reads this flag, so pollInput stops after the current command and the
             // rest of the script is not run.
             r.quit_ = true;
             return true;
         }},
        {"ads", 1, 2, "ads rewarded-available true|false | ads complete-rewarded",
         "whether a rewarded video is ready / the rewarded video is watched to the end (recording and demo back ends)",
         [](const Check& k) {
             const auto& a = k.c.args;
             bool ok = (a[0] == "rewarded-available" && a.size() == 2 && (a[1] == "true" || a[1] == "false")) ||
                       (a[0] == "complete-rewarded" && a.size() == 1);
             if (!ok) k.usage();
         },
         [](ScriptRunner& r, C c) {
             kits::AdService& ads = kits::AdService::current();
             auto* rec = dynamic_cast<kits::RecordingAdService*>(&ads);
             auto* demo = dynamic_cast<kits::DemoAdService*>(&ads);
             // Both casts give null for a back end of another type. Past this test one of the two
             // pointers is set, which the branches below depend on.
             if (!rec && !demo) {
                 r.fail(c, "the '" + ads.backendName() + "' advert back end has no rewarded videos (run with --ads recording or demo)");
             } else if (c.args[0] == "rewarded-available") {
                 (rec ? rec->rewardedAvailable : demo->rewardedAvailable) = c.args[1] == "true";
             } else if (rec) {
                 rec->completeRewardedVideo();
             } else if (!demo->completeRewardedVideo()) {
                 r.fail(c, "no rewarded video is showing");
             }
             return true;
         }},
        {"assert", 2, -1,
         "assert active|inactive|exists|missing PATH | assert field PATH:Type.field == VALUE | "
         "assert store int|float|string KEY == VALUE | assert store KEY absent | assert log TEXT | "
         "assert journal CHANNEL contains|lacks TEXT | assert journal CHANNEL count N",
         "check an object's state, a registered field (numbers within 1e-4), a stored value, the log or a journal; "
         "the first failure ends the run with exit code 1",
         [](const Check& k) { checkAssertion(k); },
         [](ScriptRunner& r, C c) {
             // The result can be ignored because a failed assertion has already called fail, and
             // pollInput checks for that before the next command.
             r.assertion(c);
             return true;
         }},
    };
    return table;
}

// Refuses with a reason wherever a real finger could not reach the control, testing in order that
// it exists, is active, is laid out, has its centre on screen and is not covered. Only then is a
// finger put down.
void ScriptRunner::pressOnScreen(const ScriptCommand& c) {
    const std::string& path = c.args[0];
    ui::UiSystem* ui = ui::UiSystem::instance();
    if (c.verb == "release") {
        auto it = held_.find(path);
        if (it == held_.end()) return fail(c, "'" + path + "' is not held");
        // The finger lifts where it went down; a scene change may have lifted it already.
        if (ui && ui->pointerIsDown(it->second.id)) feed(pointer(Kind::PointerUp, it->second.id, it->second.at));
        // Forgotten even when the UI had already lifted it, so the same path can be held again.
        held_.erase(it);
        return;
    }
    if (held_.count(path)) return fail(c, "'" + path + "' is already held");
    GameObject* o = findAny(path);
    Component* target = o ? touchTargetOn(*o) : nullptr;
    if (!o) return fail(c, "no object '" + path + "'");
    if (!target) return fail(c, "'" + path + "' has no control to " + c.verb);
    if (!ui) return fail(c, "no on-screen UI in this run to " + c.verb + " '" + path + "' (press presses by path)");
    if (!o->activeInHierarchy()) return fail(c, "cannot " + c.verb + " '" + path + "': it is hidden (inactive)");
    feed({Kind::Layout}); // the screen as it stands, controls shown this frame included
    auto* rt = o->getComponent<ui::RectTransform>();
    // The layout frame shows whether the layout asked for just above reached this object. An older
    // number means its rect is stale and its centre could not be relied on.
    if (!rt || rt->layoutFrame() != Time::frameCount())
        return fail(c, "cannot " + c.verb + " '" + path + "': it is not on a shown canvas");
    glm::vec2 at = rt->rect().center();
    glm::vec2 screen = ui->screenSize();
    // The far edges are outside: on a screen 1000 wide, x may run from 0 up to but not including
    // 1000.
    if (at.x < 0 || at.y < 0 || at.x >= screen.x || at.y >= screen.y)
        return fail(c, "cannot " + c.verb + " '" + path + "': its centre " + pixels(at) + " is off the " + pixels(screen) + " screen");
    // The topmost graphic need not sit on the control itself. touchTargetOf gives the component
    // that would take the touch, so a label drawn over its own button still counts as a hit on the
    // button.
    ui::Graphic* top = ui->raycast(at);
    Component* taker = top ? ui::UiSystem::touchTargetOf(*top) : nullptr;
    if (taker != target) {
        // Names the graphic that was hit and, when another object takes its touches, that object
        // too, as in "'/Shop/Buy/Label' of '/Shop/Buy'".
        std::string what = !top ? "nothing (no touchable graphic there)"
                                : "'" + pathOf(top->gameObject()) + "'" +
                                      (taker && &taker->gameObject() != &top->gameObject() ? " of '" + pathOf(taker->gameObject()) + "'" : "");
        return fail(c, "cannot " + c.verb + " '" + path + "': the touch at " + pixels(at) + " is taken by " + what);
    }
    // Each press gets a new id, so a tap made during a hold acts as a second finger and does not
    // disturb the first.
    int id = nextFinger_++;
    feed(pointer(Kind::PointerDown, id, at));
    // Ownership after the down event shows whether the control accepted it. On refusal the finger
    // is lifted before failing, so none is left down that held_ does not know of.
    if (ui->pointerOwner(id) != target) {
        feed(pointer(Kind::PointerUp, id, at));
        return fail(c, "'" + path + "' refused the " + c.verb + " (not interactable)");
    }
    if (c.verb == "tap") feed(pointer(Kind::PointerUp, id, at));
    else held_[path] = HeldFinger{id, at};
}

// Skips the hit test, the layout and the feed, so a covered or off-screen control can be pressed.
// The control can still refuse by returning false from tap or pointerDown.
void ScriptRunner::pressByPath(const ScriptCommand& c) {
    const std::string& path = c.args[0];
    GameObject* o = findAny(path);
    Control* ctl = o ? o->getComponent<Control>() : nullptr;
    if (!o) fail(c, "no object '" + path + "'");
    else if (!ctl) fail(c, "'" + path + "' has no control to " + c.verb);
    else if (c.verb == "press-up") {
        if (!ctl->pressed()) fail(c, "'" + path + "' is not held");
        else ctl->pointerUp(true);
    } else if (!(c.verb == "press" ? ctl->tap() : ctl->pointerDown())) {
        fail(c, "'" + path + "' refused the " + c.verb + (o->activeInHierarchy() ? " (not interactable)" : " (inactive)"));
    }
}

// Returns whether the assertion held and records the failure itself. The words are not counted
// again here; checkAssertion did that at parse time.
bool ScriptRunner::assertion(const ScriptCommand& c) {
    const auto& a = c.args;
    const std::string& kind = a[0];
    if (kind == "active" || kind == "inactive" || kind == "exists" || kind == "missing") {
        GameObject* o = findAny(a[1]);
        // A missing object is neither active nor inactive, so both of those fail on it and the
        // message says that it does not exist.
        bool ok = kind == "active"     ? o && o->activeInHierarchy()
                  : kind == "inactive" ? o && !o->activeInHierarchy()
                  : kind == "exists"   ? o != nullptr
                                       : o == nullptr;
        if (!ok) {
            std::string state = !o ? "does not exist" : o->activeInHierarchy() ? "is active" : "is inactive";
            fail(c, "assert failed: '" + a[1] + "' should be " + kind + " but " + state);
        }
        return ok;
    }
    if (kind == "field") {
        const std::string& target = a[1];
        size_t colon = target.find(':');
        size_t dot = target.rfind('.');
        // "/UI/Coins:Text.text" gives path /UI/Coins, type Text and field text. Searching for the
        // dot from the right lets the path contain dots.
        std::string path = target.substr(0, colon), type = target.substr(colon + 1, dot - colon - 1), field = target.substr(dot + 1);
        GameObject* o = findAny(path);
        Component* comp = o ? findComponentOn(*o, type) : nullptr;
        const FieldInfo* f = comp ? comp->typeInfo()->findField(field) : nullptr;
        if (!f) { fail(c, "assert failed: no field " + type + "." + field + " on '" + path + "'"); return false; }
        nlohmann::json expected = nlohmann::json::parse(c.rest);
        nlohmann::json actual = f->write(*comp);
        if (!sameValue(actual, expected)) {
            fail(c, "assert failed: " + target + " is " + actual.dump() + ", expected " + expected.dump());
            return false;
        }
        return true;
    }
    // Has to come before the general store branch, which reads a[4] and would run past these three
    // words.
    if (kind == "store" && a.size() == 3) {
        if (!KeyValueStore::global().hasKey(a[1])) return true;
        fail(c, "assert failed: store key '" + a[1] + "' is set, expected absent");
        return false;
    }
    if (kind == "store") {
        KeyValueStore& store = KeyValueStore::global();
        const std::string& type = a[1];
        const std::string& key = a[2];
        const std::string& want = a[4];
        std::string got;
        bool ok;
        if (type == "int") {
            // An unset key reads as the default 0, so hasKey is tested as well; otherwise "== 0"
            // would pass on a key that was never written. The float and string branches do the
            // same.
            int v = store.getInt(key, 0);
            got = store.hasKey(key) ? std::to_string(v) : "absent";
            ok = store.hasKey(key) && v == std::stoi(want);
        } else if (type == "float") {
            float v = store.getFloat(key, 0.0f);
            got = store.hasKey(key) ? std::to_string(v) : "absent";
            // The margin follows the stored value: at 100 a difference of 0.001 passes, and below
            // 1 it stays at 0.00001.
            ok = store.hasKey(key) && std::abs(v - numf(want)) <= 1e-5f * std::max(1.0f, std::abs(v));
        } else {
            std::string v = store.getString(key, "");
            got = store.hasKey(key) ? "\"" + v + "\"" : "absent";
            ok = store.hasKey(key) && v == want;
        }
        if (!ok) fail(c, "assert failed: store " + type + " '" + key + "' is " + got + ", expected " + want);
        return ok;
    }
    if (kind == "log") {
        for (auto& l : log::lines())
            if (l.find(a[1]) != std::string::npos) return true;
        fail(c, "assert failed: no log line contains \"" + a[1] + "\"");
        return false;
    }
    if (kind == "journal") {
        const nlohmann::json& ch = Journal::channel(a[1]);
        if (a[2] == "count") {
            size_t want = static_cast<size_t>(std::stoll(a[3]));
            if (ch.size() != want) {
                fail(c, "assert failed: journal '" + a[1] + "' has " + std::to_string(ch.size()) + " entries, expected " + a[3]);
                return false;
            }
            return true;
        }
        // Searches the compact JSON text of an entry, which has no spaces after colons or commas:
        // look for "coins":5, not "coins": 5. The first match settles it, passing "contains" and
        // failing "lacks".
        for (auto& e : ch) {
            if (e.dump().find(a[3]) == std::string::npos) continue;
            if (a[2] == "contains") return true;
            fail(c, "assert failed: journal '" + a[1] + "' has " + e.dump() + ", which contains \"" + a[3] + "\"");
            return false;
        }
        // No entry matched, which is success for "lacks" and failure for "contains". An empty
        // channel ends here too.
        if (a[2] == "lacks") return true;
        fail(c, "assert failed: no entry of journal '" + a[1] + "' contains \"" + a[3] + "\"");
        return false;
    }
    // Not reached by commands that came through parse, since checkAssertion rejects unknown kinds.
    fail(c, "unknown assertion '" + kind + "'");
    return false;
}

} // namespace iw::app
