#include "ini/ini_file_reader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "ini/ini_parse_state.h"
#include "ini/read_lines.h"

namespace ini {

bool readIniText(char* text, std::size_t size, IniDocument& document, IniSelection selection) {
    try {
        LineViews lines = readLines(text, size);
        IniParseState state(document, std::move(selection));
        while (const auto line = lines.next()) {
            state.apply(*line);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

IniFileReader::IniFileReader(const std::string& name) : stream(name) {}

bool IniFileReader::readInto(IniDocument& document, IniSelection selection) {
    const std::optional<std::uint64_t> size = stream.size();
    if (!size || *size > std::numeric_limits<std::size_t>::max()) {
        stream.close();
        return false;
    }
    const auto bytes = static_cast<std::size_t>(*size);
    // Running out of memory makes a file that cannot be read, not an error for the caller.
    const std::unique_ptr<char[]> text(new (std::nothrow) char[bytes]);
    if (!text) {
        stream.close();
        return false;
    }
    // One read of the whole file; a short read leaves a shorter text, applied all the same.
    const std::size_t read = stream.read_at(0, text.get(), bytes);
    stream.close();
    return readIniText(text.get(), read, document, std::move(selection));
}

}  // namespace ini
