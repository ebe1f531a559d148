#include "app/ScriptRunner.h"

#include "engine/core/Journal.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Control.h"
#include "engine/input/Input.h"
#include "engine/input/InputBindings.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerTarget.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "engine/video/VideoPlayer.h"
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
                if (ch == '\\' && i < line.size()) { tok += line[i++]; continue; }
                if (ch == '"') { closed = true; break; }
                tok += ch;
            }
            if (!closed) throw ScriptError(where + "unclosed quote");
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) tok += line[i++];
        }
        out.push_back(tok);
    }
    return out;
}

// A number in double's range; a value beyond it ("1e999") is not one.
bool isNumber(const std::string& s, double* out = nullptr) {
    double d = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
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
float numf(const std::string& s) {
    double d = num(s);
    if (std::fabs(d) > std::numeric_limits<float>::max()) throw std::out_of_range("'" + s + "' is beyond a float's range");
    return static_cast<float>(d);
}

bool isInt(const std::string& s) {
    int v;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// Words each verb takes: minimum and maximum (-1: any).
struct Shape {
    int min, max;
    const char* usage;
};
const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> s = {
        {"wait", {1, 1, "wait SECONDS"}},
        {"wait-real", {1, 1, "wait-real SECONDS"}},
        {"wait-frames", {1, 1, "wait-frames N"}},
        {"tap", {1, 1, "tap PATH"}},
        {"hold", {1, 1, "hold PATH"}},
        {"release", {1, 1, "release PATH"}},
        {"press", {1, 1, "press PATH"}},
        {"press-down", {1, 1, "press-down PATH"}},
        {"press-up", {1, 1, "press-up PATH"}},
        {"axis", {2, 2, "axis NAME VALUE"}},
        {"tilt", {3, 3, "tilt X Y Z"}},
        {"back", {0, 0, "back"}},
        {"touch", {2, 2, "touch X Y"}},
        {"key", {1, 1, "key NAME"}},
        {"key-down", {1, 1, "key-down NAME"}},
        {"key-up", {1, 1, "key-up NAME"}},
        {"set", {3, 3, "set int|float|string KEY VALUE"}},
        {"call", {2, -1, "call PATH Type.operation [ARG...]"}},
        {"echo", {1, -1, "echo TEXT"}},
        {"quit", {0, 0, "quit"}},
        {"ads", {1, 2, "ads rewarded-available true|false | ads complete-rewarded"}},
        {"assert", {2, -1, "assert active|inactive|exists|missing PATH | assert field PATH:Type.field == VALUE | "
                           "assert store int|float|string KEY == VALUE | assert store KEY absent | assert log TEXT | "
                           "assert journal CHANNEL contains|lacks TEXT | assert journal CHANNEL count N"}},
    };
    return s;
}

void validate(const ScriptCommand& c, const std::string& where) {
    auto it = shapes().find(c.verb);
    if (it == shapes().end()) throw ScriptError(where + "unknown command '" + c.verb + "'");
    const Shape& sh = it->second;
    int n = static_cast<int>(c.args.size());
    if (n < sh.min || (sh.max >= 0 && n > sh.max)) throw ScriptError(where + "usage: " + sh.usage);
    auto needNumber = [&](size_t i) {
        double d = 0;
        if (!isNumber(c.args[i], &d)) throw ScriptError(where + "'" + c.args[i] + "' is not a number (usage: " + sh.usage + ")");
        // Values go to float fields and axes: one beyond a float's range is a typo, not a value.
        if (std::fabs(d) > std::numeric_limits<float>::max()) throw ScriptError(where + "'" + c.args[i] + "' is out of range");
    };
    if (c.verb == "wait" || c.verb == "wait-real") {
        needNumber(0);
        if (num(c.args[0]) < 0) throw ScriptError(where + "a wait cannot be negative");
    }
    if (c.verb == "wait-frames" && (!isInt(c.args[0]) || std::stoi(c.args[0]) < 0))
        throw ScriptError(where + "wait-frames needs a whole number");
    if (c.verb == "axis") needNumber(1);
    if (c.verb == "touch") {
        needNumber(0);
        needNumber(1);
        double x = num(c.args[0]), y = num(c.args[1]);
        if (x < 0 || x > 1 || y < 0 || y > 1) throw ScriptError(where + "touch takes screen fractions 0..1 (0 0 is top-left)");
    }
    if (c.verb == "tilt") { needNumber(0); needNumber(1); needNumber(2); }
    if (c.verb == "set") {
        const std::string& type = c.args[0];
        if (type != "int" && type != "float" && type != "string") throw ScriptError(where + "usage: " + sh.usage);
        if (type == "int" && !isInt(c.args[2])) throw ScriptError(where + "'" + c.args[2] + "' is not an int");
        if (type == "float") needNumber(2);
    }
    if (c.verb == "call" && c.args[1].find('.') == std::string::npos) throw ScriptError(where + "usage: " + sh.usage);
    if (c.verb == "ads") {
        bool ok = (c.args[0] == "rewarded-available" && c.args.size() == 2 && (c.args[1] == "true" || c.args[1] == "false")) ||
                  (c.args[0] == "complete-rewarded" && c.args.size() == 1);
        if (!ok) throw ScriptError(where + "usage: " + sh.usage);
    }
    if (c.verb == "assert") {
        const std::string& kind = c.args[0];
        if (kind == "active" || kind == "inactive" || kind == "exists" || kind == "missing") {
            if (c.args.size() != 2) throw ScriptError(where + "usage: assert " + kind + " PATH");
        } else if (kind == "field") {
            if (c.args.size() < 4 || c.args[2] != "==" || c.args[1].find(':') == std::string::npos ||
                c.args[1].rfind('.') < c.args[1].find(':'))
                throw ScriptError(where + "usage: assert field PATH:Type.field == VALUE");
            if (!nlohmann::json::accept(c.rest)) throw ScriptError(where + "the value must be JSON: " + c.rest);
        } else if (kind == "store" && c.args.size() == 3 && c.args[2] == "absent") {
        } else if (kind == "store") {
            if (c.args.size() != 5 || c.args[3] != "==" ||
                (c.args[1] != "int" && c.args[1] != "float" && c.args[1] != "string"))
                throw ScriptError(where + "usage: assert store int|float|string KEY == VALUE | assert store KEY absent");
            if (c.args[1] == "int" && !isInt(c.args[4])) throw ScriptError(where + "'" + c.args[4] + "' is not an int");
            if (c.args[1] == "float" && !isNumber(c.args[4])) throw ScriptError(where + "'" + c.args[4] + "' is not a number");
        } else if (kind == "log") {
            if (c.args.size() != 2) throw ScriptError(where + "usage: assert log TEXT");
        } else if (kind == "journal") {
            if (c.args.size() != 4 || (c.args[2] != "contains" && c.args[2] != "lacks" && c.args[2] != "count") ||
                (c.args[2] == "count" && !isInt(c.args[3])))
                throw ScriptError(where + "usage: assert journal CHANNEL contains|lacks TEXT | assert journal CHANNEL count N");
        } else {
            throw ScriptError(where + "unknown assertion '" + kind + "'");
        }
    }
}

bool sameValue(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) return std::abs(a.get<double>() - b.get<double>()) <= 1e-4 * std::max(1.0, std::abs(b.get<double>()));
    if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!sameValue(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

GameObject* findAny(const std::string& path) {
    Scene* s = Scene::current();
    return s ? s->find(path, true) : nullptr;
}

// What a finger on `o` is handed to: the same rule as the UI's hit test, on this object only.
Component* touchTargetOn(GameObject& o) {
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

std::string pixels(glm::vec2 p) { return std::to_string(int(std::lround(p.x))) + "," + std::to_string(int(std::lround(p.y))); }

} // namespace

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
        if (size_t eq = line.find("=="); eq != std::string::npos) {
            c.rest = line.substr(eq + 2);
            size_t hash = c.rest.find(" #");
            if (hash != std::string::npos) c.rest = c.rest.substr(0, hash);
        }
        validate(c, where);
        s.commands.push_back(std::move(c));
    }
    return s;
}

Script Script::load(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw ScriptError(path + ": cannot read the script");
    std::stringstream ss;
    ss << f.rdbuf();
    return parse(ss.str(), path);
}

ScriptRunner::~ScriptRunner() {
    if (ui::UiSystem* ui = ui::UiSystem::instance())
        for (auto& [path, f] : held_)
            if (ui->pointerIsDown(f.id)) ui->pointerUp(f.id, f.at);
}

void ScriptRunner::pollInput() {
    while (!finished() && !failed()) {
        const ScriptCommand& c = script_.commands[next_];
        try {
            if (!run(c)) return;
        } catch (const std::exception& e) {
            // Whatever a command runs into ends the run with its file and line, never bare.
            fail(c, std::string("cannot run '") + c.verb + "': " + e.what());
            return;
        }
        ++next_;
    }
}

void ScriptRunner::fail(const ScriptCommand& c, const std::string& why) {
    if (failure_.empty()) failure_ = script_.file + ":" + std::to_string(c.line) + ": " + why;
}

bool ScriptRunner::run(const ScriptCommand& c) {
    const auto& a = c.args;
    if (c.verb == "wait" || c.verb == "wait-real" || c.verb == "wait-frames") {
        if (!waiting_) {
            waiting_ = true;
            heldSince_ = Time::unscaledTime();
            heldAt_ = Time::time();
            if (c.verb == "wait") waitUntil_ = Time::time() + num(a[0]);
            else if (c.verb == "wait-real") waitUntil_ = Time::unscaledTime() + num(a[0]);
            else waitFrame_ = Time::frameCount() + std::stoll(a[0]);
            if (c.verb == "wait-frames" && std::stoll(a[0]) == 0) { waiting_ = false; return true; }
            return false;
        }
        bool done = c.verb == "wait"        ? Time::time() + 1e-9 >= waitUntil_
                    : c.verb == "wait-real" ? Time::unscaledTime() + 1e-9 >= waitUntil_
                                            : Time::frameCount() >= waitFrame_;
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
    if (c.verb == "tap" || c.verb == "hold" || c.verb == "release") {
        pressOnScreen(c);
        return true;
    }
    if (c.verb == "press" || c.verb == "press-down" || c.verb == "press-up") {
        pressByPath(c);
        return true;
    }
    if (c.verb == "axis") { Input::setAxis(a[0], numf(a[1])); return true; }
    if (c.verb == "tilt") { Input::setAcceleration({numf(a[0]), numf(a[1]), numf(a[2])}); return true; }
    if (c.verb == "back") { Input::pressBack(); return true; }
    if (c.verb == "touch") {
        // A finger down and up where a player would touch: the UI under it, and any video
        // that a touch skips. Fractions of the screen from the top-left, as people point.
        VideoPlayer::screenTouched();
        if (ui::UiSystem* ui = ui::UiSystem::instance()) {
            glm::vec2 size = ui->screenSize();
            glm::vec2 p(numf(a[0]) * size.x, (1.0f - numf(a[1])) * size.y);
            ui->pointerDown(0, p);
            ui->pointerUp(0, p);
        }
        return true;
    }
    if (c.verb == "key" || c.verb == "key-down" || c.verb == "key-up") {
        InputBindings* b = InputBindings::instance();
        if (!b) { fail(c, "no key bindings in this run"); return true; }
        if (c.verb != "key-up") b->keyDown(a[0]);
        if (c.verb != "key-down") b->keyUp(a[0]);
        return true;
    }
    if (c.verb == "set") {
        KeyValueStore& store = KeyValueStore::global();
        if (a[0] == "int") store.setInt(a[1], std::stoi(a[2]));
        else if (a[0] == "float") store.setFloat(a[1], numf(a[2]));
        else store.setString(a[1], a[2]);
        return true;
    }
    if (c.verb == "call") {
        GameObject* o = findAny(a[0]);
        size_t dot = a[1].find('.');
        std::string type = a[1].substr(0, dot), method = a[1].substr(dot + 1);
        Component* comp = o ? findComponentOn(*o, type) : nullptr;
        if (!comp) { fail(c, "no " + type + " on '" + a[0] + "'"); return true; }
        nlohmann::json args = nlohmann::json::array();
        for (size_t i = 2; i < a.size(); ++i)
            args.push_back(nlohmann::json::accept(a[i]) ? nlohmann::json::parse(a[i]) : nlohmann::json(a[i]));
        try {
            if (!callOperation(*comp, method, args)) fail(c, type + " has no operation '" + method + "'");
        } catch (const FieldError& e) {
            fail(c, a[1] + ": " + e.what());
        }
        return true;
    }
    if (c.verb == "echo") {
        std::string text;
        for (auto& w : a) text += (text.empty() ? "" : " ") + w;
        log::info("script: {}", text);
        return true;
    }
    if (c.verb == "quit") { quit_ = true; return true; }
    if (c.verb == "ads") {
        kits::AdService& ads = kits::AdService::current();
        auto* rec = dynamic_cast<kits::RecordingAdService*>(&ads);
        auto* demo = dynamic_cast<kits::DemoAdService*>(&ads);
        if (!rec && !demo) {
            fail(c, "the '" + ads.backendName() + "' advert back end has no rewarded videos (run with --ads recording or demo)");
        } else if (a[0] == "rewarded-available") {
            (rec ? rec->rewardedAvailable : demo->rewardedAvailable) = a[1] == "true";
        } else if (rec) {
            rec->completeRewardedVideo();
        } else if (!demo->completeRewardedVideo()) {
            fail(c, "no rewarded video is showing");
        }
        return true;
    }
    if (c.verb == "assert") {
        assertion(c);
        return true;
    }
    fail(c, "cannot run '" + c.verb + "'");
    return true;
}

void ScriptRunner::pressOnScreen(const ScriptCommand& c) {
    const std::string& path = c.args[0];
    ui::UiSystem* ui = ui::UiSystem::instance();
    if (c.verb == "release") {
        auto it = held_.find(path);
        if (it == held_.end()) return fail(c, "'" + path + "' is not held");
        // The finger lifts where it went down; a scene change may have lifted it already.
        if (ui && ui->pointerIsDown(it->second.id)) ui->pointerUp(it->second.id, it->second.at);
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
    ui->layout(); // the screen as it stands, controls shown this frame included
    auto* rt = o->getComponent<ui::RectTransform>();
    if (!rt || rt->layoutFrame() != Time::frameCount())
        return fail(c, "cannot " + c.verb + " '" + path + "': it is not on a shown canvas");
    glm::vec2 at = rt->rect().center();
    glm::vec2 screen = ui->screenSize();
    if (at.x < 0 || at.y < 0 || at.x >= screen.x || at.y >= screen.y)
        return fail(c, "cannot " + c.verb + " '" + path + "': its centre " + pixels(at) + " is off the " + pixels(screen) + " screen");
    ui::Graphic* top = ui->raycast(at);
    Component* taker = top ? ui::UiSystem::touchTargetOf(*top) : nullptr;
    if (taker != target) {
        std::string what = !top ? "nothing (no touchable graphic there)"
                                : "'" + pathOf(top->gameObject()) + "'" +
                                      (taker && &taker->gameObject() != &top->gameObject() ? " of '" + pathOf(taker->gameObject()) + "'" : "");
        return fail(c, "cannot " + c.verb + " '" + path + "': the touch at " + pixels(at) + " is taken by " + what);
    }
    int id = nextFinger_++;
    ui->pointerDown(id, at);
    if (ui->pointerOwner(id) != target) {
        ui->pointerUp(id, at);
        return fail(c, "'" + path + "' refused the " + c.verb + " (not interactable)");
    }
    if (c.verb == "tap") ui->pointerUp(id, at);
    else held_[path] = HeldFinger{id, at};
}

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

bool ScriptRunner::assertion(const ScriptCommand& c) {
    const auto& a = c.args;
    const std::string& kind = a[0];
    if (kind == "active" || kind == "inactive" || kind == "exists" || kind == "missing") {
        GameObject* o = findAny(a[1]);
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
            int v = store.getInt(key, 0);
            got = store.hasKey(key) ? std::to_string(v) : "absent";
            ok = store.hasKey(key) && v == std::stoi(want);
        } else if (type == "float") {
            float v = store.getFloat(key, 0.0f);
            got = store.hasKey(key) ? std::to_string(v) : "absent";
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
        for (auto& e : ch) {
            if (e.dump().find(a[3]) == std::string::npos) continue;
            if (a[2] == "contains") return true;
            fail(c, "assert failed: journal '" + a[1] + "' has " + e.dump() + ", which contains \"" + a[3] + "\"");
            return false;
        }
        if (a[2] == "lacks") return true;
        fail(c, "assert failed: no entry of journal '" + a[1] + "' contains \"" + a[3] + "\"");
        return false;
    }
    fail(c, "unknown assertion '" + kind + "'");
    return false;
}

} // namespace iw::app
