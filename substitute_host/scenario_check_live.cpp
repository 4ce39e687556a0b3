// The scenario event `check-live`: the player's checker looks at this host as at a running game.
#include <stdexcept>
#include <string>

#include "checker_child.h"
#include "scenario.h"
#include "velmorant_version.h"

namespace {

// Ample for the checker under Wine; a checker that hangs fails the run instead of holding it.
constexpr int CheckerSeconds = 120;

bool Separator(char c) {
    return c == '/' || c == '\\';
}

// Where `text` holds `path` from `at` on, as the checker writes it, which may break a line after
// any separator of it: the end of the match, or `at` when it is not there.
std::size_t MatchPath(const std::string& text, std::size_t at, const std::string& path) {
    std::size_t in = at;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (in >= text.size() || text[in] != path[i]) {
            return at;
        }
        ++in;
        if (Separator(path[i]) && in < text.size() && text[in] == '\n') {
            in = text.find_first_not_of(' ', in + 1);
            in = in == std::string::npos ? text.size() : in;
        }
    }
    return in;
}

// The checker's report with what differs from one machine or release to another put as
// words: the game's folder (the current one) and the release.
std::string Placeholders(const std::string& report, const std::string& folder) {
    std::string told;
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = MatchPath(report, at, folder);
        if (end != at) {
            // A path that begins a line of its own continued the line before it.
            const std::size_t lineStart = told.find_last_not_of(' ');
            if (lineStart != std::string::npos && told[lineStart] == '\n' &&
                told.size() - lineStart > 1) {
                told.resize(lineStart);
                told += ' ';
            }
            told += "GAME-FOLDER";
            at = end;
        } else if (report.compare(at, std::string(VelmorantVersion).size(), VelmorantVersion) ==
                   0) {
            told += "VERSION";
            at += std::string(VelmorantVersion).size();
        } else {
            told += report[at++];
        }
    }
    return told;
}

}  // namespace

std::string ScenarioRunner::checkLive() {
    if (checkerPath.empty()) {
        throw std::invalid_argument("no checker given (--checker)");
    }
    const CheckerChild child = RunCheckerChild(checkerPath, gameFolder, CheckerSeconds);
    host.check(child.status.has_value(),
               "the checker ends within " + std::to_string(CheckerSeconds) + " s");
    std::string report;
    for (char c : child.output) {
        if (c != '\r') {
            report += c;
        }
    }
    report = Placeholders(report, gameFolder);
    std::string seen = "the checker ended with status " +
                       (child.status ? std::to_string(*child.status) : std::string("none")) + ":";
    for (std::size_t at = 0; at < report.size();) {
        const std::size_t end = std::min(report.find('\n', at), report.size());
        seen += "\n    " + report.substr(at, end - at);
        at = end + 1;
    }
    return seen;
}
