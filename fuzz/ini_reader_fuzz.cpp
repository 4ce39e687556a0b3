// The whole reader on any file content: reading the bytes from a file must give the document
// that the line rules give when applied to the same bytes directly, and every name the
// document holds must be found again by `get`.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ini/IniFileReader.h"
#include "ini/IniLineSplit.h"
#include "ini/IniParseState.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

IniDocument applyDirectly(std::string_view bytes) {
    IniDocument document;
    if (bytes.empty()) {
        return document;
    }
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    IniParseState state;
    ParsedLine parsed;
    for (const std::string& line : splitIniLines(bytes)) {
        const IniLineKind kind = parseLine(line, parsed);
        state.apply(kind, parsed, document);
    }
    return document;
}

bool same(const IniSection& a, const IniSection& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (auto left = a.begin(), right = b.begin(); left != a.end(); ++left, ++right) {
        if (left->first != right->first || left->second != right->second) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = "ini_reader_fuzz.ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);

    IniDocument read;
    require(IniFileReader(path).readInto(read));
    const IniDocument direct = applyDirectly(bytes);

    require(read.size() == direct.size());
    for (auto left = read.begin(), right = direct.begin(); left != read.end(); ++left, ++right) {
        require(left->first == right->first && same(left->second, right->second));
        const IniSection found = read.get(left->first);
        require(same(found, left->second));
        for (const auto& [key, value] : left->second) {
            require(found.get(key) == value);
        }
    }
    return 0;
}
