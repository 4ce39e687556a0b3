/*
 * Holds the log path in a function-local static, and an empty path means nothing is logged. Each
 * line opens the file, appends and closes it, so every line is written out at once.
 */
#include "pe/mapping_log.h"

#include <fstream>
#include <ios>

#include "pe/run_stop.h"

namespace pe {
namespace {

std::string& LogPath() {
    static std::string path;
    return path;
}

}  // namespace

void LogMappingsTo(const std::string& path) {
    LogPath() = path;
    if (!std::ofstream(path, std::ios::trunc)) {
        StopRun("cannot write the mapping log " + path);
    }
}

void LogMapping(std::uintptr_t low, std::size_t size) {
    if (LogPath().empty()) {
        return;
    }
    std::ofstream log(LogPath(), std::ios::app);
    log << std::hex << low << ' ' << low + size << '\n';
    if (!log) {
        StopRun("cannot write the mapping log " + LogPath());
    }
}

}  // namespace pe
