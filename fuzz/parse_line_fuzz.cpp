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
    return text.empty() || (!isIniSpace(text.front()) && !isIniSpace(text.back()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    ParsedLine parsed{"stale", "stale"};
    const IniLineKind kind = parseLine(line, parsed);

    switch (kind) {
        case IniLineKind::Blank:
        case IniLineKind::Comment:
        case IniLineKind::Unrecognised:
            require(parsed.first.empty() && parsed.second.empty());
            break;
        case IniLineKind::Section:
            require(parsed.second.empty() && isTrimmed(parsed.first));
            break;
        case IniLineKind::KeyValue: {
            require(isTrimmed(parsed.first) && isTrimmed(parsed.second));
            std::string text = line;
            trim(text);
            if (text.front() == '[') {
                text.erase(std::min(text.find(';'), text.size()));
            }
            std::string search = text;
            replaceAll(search, "\\=", "  ");
            const auto split = search.find('=');
            require(split != std::string::npos);
            std::string key = text.substr(0, split);
            trim(key);
            replaceAll(key, "\\=", "=");
            std::string value = text.substr(split + 1);
            trim(value);
            require(parsed.first == key && parsed.second == value);
            break;
        }
        default:
            require(false);
    }
    return 0;
}
