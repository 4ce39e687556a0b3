// The settings-text path on any bytes, in memory: the lines readLines hands out, and the text
// read into a document, must be what a deliberately naive model of the format gives, byte by
// byte, and so must a read that keeps one section's chosen keys. Every name the document holds
// must be found again by `get`. Now and then the same bytes go through a file and the whole
// reader as well.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ini/ini_file_reader.h"
#include "ini/read_lines.h"

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The model: the format's rules written as plainly as they read, with no shared code.
using Keys = std::vector<std::pair<std::string, std::string>>;
using Model = std::vector<std::pair<std::string, Keys>>;

bool isSpace(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f' ||
           byte == '\v';
}

std::string trimOf(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (end > 0 && isSpace(text[end - 1])) {
        --end;
    }
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    return text.substr(begin, end - begin);
}

std::string foldOf(const std::string& name) {
    std::string folded = trimOf(name);
    for (char& byte : folded) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte - 'A' + 'a');
        }
    }
    return folded;
}

std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string result;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, from.size(), from) == 0) {
            result += to;
            at += from.size();
        } else {
            result += text[at++];
        }
    }
    return result;
}

std::vector<std::string> modelLines(std::string_view bytes) {
    std::vector<std::string> lines;
    if (bytes.empty()) {
        return lines;
    }
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes[0] == '\xEF' && bytes[1] == '\xBB' && bytes[2] == '\xBF') {
        start = 3;
    }
    std::string line;
    for (std::size_t at = start; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (bytes[at] != '\r' && bytes[at] != '\0') {
            line += bytes[at];
        }
    }
    lines.push_back(line);
    return lines;
}

template <typename Entries>
auto& entryOf(Entries& entries, const std::string& name) {
    const std::string folded = foldOf(name);
    for (auto& entry : entries) {
        if (entry.first == folded) {
            return entry.second;
        }
    }
    entries.emplace_back(folded, typename Entries::value_type::second_type{});
    return entries.back().second;
}

Model modelOf(std::string_view bytes) {
    Model model;
    bool inSection = false;
    std::string current;
    for (std::string line : modelLines(bytes)) {
        line = trimOf(line);
        if (line.empty() || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            if (line.find(';') != std::string::npos) {
                line = line.substr(0, line.find(';'));
            }
            if (line.rfind(']') != std::string::npos) {
                current = trimOf(line.substr(1, line.rfind(']') - 1));
                inSection = true;
                entryOf(model, current);
                continue;
            }
        }
        const std::size_t split = replaced(line, "\\=", "  ").find('=');
        if (split == std::string::npos || !inSection) {
            continue;
        }
        const std::string key = replaced(trimOf(line.substr(0, split)), "\\=", "=");
        entryOf(entryOf(model, current), key) = trimOf(line.substr(split + 1));
    }
    return model;
}

void requireSame(const ini::IniDocument& document, const Model& model) {
    require(document.size() == model.size());
    auto expected = model.begin();
    for (const auto& [name, section] : document) {
        require(name == expected->first && section.size() == expected->second.size());
        auto key = expected->second.begin();
        for (const auto& entry : section) {
            require(entry.first == key->first && entry.second == key->second);
            ++key;
        }
        const ini::IniSection found = document.get(name);
        require(found.size() == section.size());
        for (const auto& [key, value] : section) {
            require(found.get(key) == value);
        }
        ++expected;
    }
}

// Every line readLines hands out, copied once the whole text is split, so that a line squeezed
// in place by a later one would show.
std::vector<std::string> linesOf(std::string bytes) {
    ini::LineViews lines = ini::readLines(bytes.data(), bytes.size());
    std::vector<std::string_view> views;
    while (const auto line = lines.next()) {
        views.push_back(*line);
    }
    return {views.begin(), views.end()};
}

ini::IniDocument applied(std::string bytes, ini::IniSelection selection = {}) {
    ini::IniDocument document;
    require(ini::readIniText(bytes.data(), bytes.size(), document, std::move(selection)));
    return document;
}

ini::IniDocument readFromFile(std::string_view bytes) {
    const std::string path = "ini_reader_fuzz.ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
    ini::IniDocument document;
    require(ini::IniFileReader(path).readInto(document));
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    require(linesOf(std::string(bytes)) == modelLines(bytes));
    const Model model = modelOf(bytes);
    requireSame(applied(std::string(bytes)), model);

    // Keep the first section's first key, and one name no key has.
    if (!model.empty()) {
        const auto& [section, keys] = model.front();
        std::vector<std::string> wanted{"\x01 not a key"};
        Model kept{{section, {}}};
        if (!keys.empty()) {
            wanted.push_back(" " + keys.front().first + "\t");
            kept.front().second.push_back(keys.front());
        }
        requireSame(applied(std::string(bytes), ini::IniSelection(section, wanted)), kept);
    }

    // A few inputs go through a file too; the first one always does.
    static unsigned inputs = 0;
    if (inputs++ % 256 == 0) {
        requireSame(readFromFile(bytes), model);
    }
    return 0;
}
