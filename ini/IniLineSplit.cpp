/*
 * Builds each line byte by byte, ending it at a line feed.
 */
#include "ini/IniLineSplit.h"

std::vector<std::string> splitIniLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char byte : text) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (byte != '\r' && byte != '\0') {
            line.push_back(byte);
        }
    }
    // Empty text still yields one empty line.
    lines.push_back(line);
    return lines;
}
