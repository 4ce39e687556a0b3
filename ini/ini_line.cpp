#include "ini/ini_line.h"

#include "ini/ini_bytes.h"
#include "ini/ini_text.h"

namespace ini {

namespace {

// A backslash directly before '=' always pairs with it (the backslash itself has no escape),
// so an '=' is escaped exactly when the byte before it is a backslash.
std::string_view::size_type findUnescapedEquals(std::string_view line) {
    for (auto at = line.find('='); at != std::string_view::npos; at = line.find('=', at + 1)) {
        if (at == 0 || line[at - 1] != '\\') {
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace

IniLineParts classifyLine(std::string_view line) {
    line = trimmed(line);
    if (line.empty()) {
        return {IniLineKind::Blank, {}, {}};
    }
    if (line.front() == ';') {
        return {IniLineKind::Comment, {}, {}};
    }
    if (line.front() == '[') {
        // The cut applies to the key/value reading below as well, should this not be a header.
        line = line.substr(0, line.find(';'));
        if (const auto close = line.rfind(']'); close != std::string_view::npos) {
            return {IniLineKind::Section, trimmed(line.substr(1, close - 1)), {}};
        }
    }
    const auto equals = findUnescapedEquals(line);
    if (equals == std::string_view::npos) {
        return {IniLineKind::Unrecognised, {}, {}};
    }
    return {IniLineKind::KeyValue, trimmed(line.substr(0, equals)),
            trimmed(line.substr(equals + 1))};
}

std::string unescapeKey(std::string_view raw) {
    std::string key(raw);
    if (raw.find('\\') != std::string_view::npos) {
        replaceAll(key, "\\=", "=");
    }
    return key;
}

IniLineKind parseLine(std::string line, ParsedLine& parsed) {
    const IniLineParts parts = classifyLine(line);
    if (parts.kind == IniLineKind::KeyValue) {
        parsed.first = unescapeKey(parts.name);
    } else {
        parsed.first.assign(parts.name);
    }
    parsed.second.assign(parts.value);
    return parts.kind;
}

}  // namespace ini
