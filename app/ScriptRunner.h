#pragma once
#include "engine/core/Engine.h"

#include <glm/glm.hpp>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace iw::app {

// A bad scenario file: the message starts with "file:line:".
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ScriptVerb;

struct ScriptCommand {
    int line = 0;
    std::string verb;              // "wait", "tap", "assert", ...
    std::vector<std::string> args; // words, quoted strings unquoted
    std::string rest;              // raw text after "==" for value comparisons
    const ScriptVerb* row = nullptr; // the verb's row in ScriptRunner::verbs(), set by parse
};

class ScriptRunner;
struct ScriptCheck;

// One verb of the language: its words, its checks before the run, what it does and its help.
struct ScriptVerb {
    std::string name;
    int minArgs = 0, maxArgs = 0; // -1: any number
    std::string usage;            // "wait SECONDS"
    std::string help;             // one line for --help-script and the README
    // Throws ScriptError for a line that cannot run; arity is checked before.
    std::function<void(const ScriptCheck&)> check;
    // Returns false while the command waits (it is run again next frame).
    std::function<bool(ScriptRunner&, const ScriptCommand&)> run;
};

// A line-based scenario (the language is described in the README). Parsed completely before the
// run starts, so a typo on the last line is reported before anything is played.
struct Script {
    std::string file;
    std::vector<ScriptCommand> commands;
    static Script parse(const std::string& text, const std::string& file);
    static Script load(const std::string& path);
};

// Plays a scenario at the input step of each frame: runs commands until one waits.
class ScriptRunner : public EngineSystem {
public:
    explicit ScriptRunner(Script script) : script_(std::move(script)) {}
    ~ScriptRunner() override; // lifts the fingers still held
    ScriptRunner(const ScriptRunner&) = delete;
    ScriptRunner& operator=(const ScriptRunner&) = delete;
    void pollInput() override;

    // The language, one row a verb, in the order the help lists them.
    static const std::vector<ScriptVerb>& verbs();
    static const ScriptVerb* findVerb(const std::string& name);
    // Every verb with its usage and help, as --help-script prints it.
    static std::string verbHelp();

    bool finished() const { return next_ >= script_.commands.size() || quit_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    bool quitRequested() const { return quit_; }

private:
    bool wait(const ScriptCommand& c);
    void fail(const ScriptCommand& c, const std::string& why);
    bool assertion(const ScriptCommand& c);
    // tap/hold/release: a finger at the centre of the control's rect, through the UI's hit test.
    void pressOnScreen(const ScriptCommand& c);
    // press/press-down/press-up: the control found by its path, whatever the screen shows.
    void pressByPath(const ScriptCommand& c);

    struct HeldFinger {
        int id;
        glm::vec2 at;
    };
    std::map<std::string, HeldFinger> held_; // by path, until released
    int nextFinger_ = 10;                    // 0 is the `touch` finger

    Script script_;
    size_t next_ = 0;
    bool waiting_ = false;
    double waitUntil_ = 0;
    // A game-time wait whose clock has not moved for this many real seconds fails the run.
    static constexpr double kHeldWaitLimit = 60;
    double heldSince_ = 0; // real time when game time last moved during the wait
    double heldAt_ = 0;
    int64_t waitFrame_ = 0;
    std::string failure_;
    bool quit_ = false;
};

} // namespace iw::app
