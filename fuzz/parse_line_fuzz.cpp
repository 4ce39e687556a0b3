// parseLine on any bytes: it must classify every line, fill exactly the strings its kind says,
// and split a key line where the format's own rule says: at the first "=" that is not part of
// a "\=" pair, found as the format describes it, by blanking every "\=" in a search copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ini/ini_line.h"
#include "ini/ini_text.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool isTrimmed(const std::string& text) {
    return text.empty() || (!ini::isIniSpace(text.front()) && !ini::isIniSpace(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    ini::ParsedLine parsed{"stale", "stale"};
    const ini::IniLineKind kind = ini::parseLine(line, parsed);

    switch (kind) {
        case ini::IniLineKind::Blank:
        case ini::IniLineKind::Comment:
        case ini::IniLineKind::Unrecognised:
            require(parsed.first.empty() && parsed.second.empty());
            break;
        case ini::IniLineKind::Section:
            require(parsed.second.empty() && isTrimmed(parsed.first));
            break;
        case ini::IniLineKind::KeyValue: {
            require(isTrimmed(parsed.first) && isTrimmed(parsed.second));
            std::string text = line;
            ini::trim(text);
            if (text.front() == '[') {
                text.erase(std::min(text.find(';'), text.size()));
            }
            std::string search = text;
            ini::replaceAll(search, "\\=", "  ");
            const auto split = search.find('=');
            require(split != std::string::npos);
            std::string key = text.substr(0, split);
            ini::trim(key);
            ini::replaceAll(key, "\\=", "=");
            std::string value = text.substr(split + 1);
            ini::trim(value);
            require(parsed.first == key && parsed.second == value);
            break;
        }
        default:
            require(false);
    }
    return 0;
}
