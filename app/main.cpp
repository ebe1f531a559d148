/*
 * Parses the command line, answers the informational options itself and otherwise hands over to
 * the game, whose result becomes the exit code.
 */
#include "app/CommandLine.h"
#include "app/GameApp.h"
#include "app/ScriptRunner.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    iw::app::ParseResult parsed = iw::app::parseCommandLine(args);
    // Errors are checked first, so a bad argument gives exit code 2 even beside a help option.
    if (!parsed.error.empty()) {
        std::cerr << "ironwing: " << parsed.error << "\n\n" << iw::app::usage();
        return 2;
    }
    if (parsed.options.help) {
        std::cout << iw::app::usage();
        return 0;
    }
    if (parsed.options.helpScript) {
        std::cout << iw::app::ScriptRunner::verbHelp();
        return 0;
    }
    if (parsed.options.version) {
        std::cout << "Ironwing " << IRONWING_VERSION << "\n";
        return 0;
    }
    return iw::app::runGame(parsed.options);
}
