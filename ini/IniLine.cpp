#include "ini/IniLine.h"

#include "ini/IniText.h"

namespace {

// A backslash directly before '=' always pairs with it (the backslash itself has no escape),
// so an '=' is escaped exactly when the byte before it is a backslash.
std::string::size_type findUnescapedEquals(const std::string& line) {
    for (auto at = line.find('='); at != std::string::npos; at = line.find('=', at + 1)) {
        if (at == 0 || line[at - 1] != '\\') {
            return at;
        }
    }
    return std::string::npos;
}

}  // namespace

IniLineKind parseLine(std::string line, ParsedLine& parsed) {
    parsed.first.clear();
    parsed.second.clear();

    trim(line);
    if (line.empty()) {
        return IniLineKind::Blank;
    }
    if (line.front() == ';') {
        return IniLineKind::Comment;
    }
    if (line.front() == '[') {
        // The cut applies to the key/value reading below as well, should this not be a header.
        if (const auto comment = line.find(';'); comment != std::string::npos) {
            line.erase(comment);
        }
        if (const auto close = line.rfind(']'); close != std::string::npos) {
            parsed.first.assign(line, 1, close - 1);
            trim(parsed.first);
            return IniLineKind::Section;
        }
    }

    const auto equals = findUnescapedEquals(line);
    if (equals == std::string::npos) {
        return IniLineKind::Unrecognised;
    }
    parsed.first.assign(line, 0, equals);
    trim(parsed.first);
    replaceAll(parsed.first, "\\=", "=");
    parsed.second.assign(line, equals + 1);
    trim(parsed.second);
    return IniLineKind::KeyValue;
}
