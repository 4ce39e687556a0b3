#include "ini/IniFileReader.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "ini/IniLine.h"
#include "ini/IniLineSplit.h"
#include "ini/IniParseState.h"

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

IniFileReader::IniFileReader(const std::string& name) : stream(name) {}

bool IniFileReader::readInto(IniDocument& document) {
    auto lines = readLines();
    if (!lines) {
        return false;
    }
    IniParseState state;
    ParsedLine parsed;
    for (std::string& line : *lines) {
        const IniLineKind kind = parseLine(std::move(line), parsed);
        state.apply(kind, parsed, document);
    }
    return true;
}

std::optional<std::vector<std::string>> IniFileReader::readLines() {
    const std::optional<std::uint64_t> size = stream.size();
    if (!size || *size > std::numeric_limits<std::size_t>::max()) {
        stream.close();
        return std::nullopt;
    }
    const auto bytes = static_cast<std::size_t>(*size);
    // A file too large for memory is a file that cannot be read, not an error for the caller.
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes]);
    if (!buffer) {
        stream.close();
        return std::nullopt;
    }
    // One read of the whole file; a short read leaves a shorter text, applied all the same.
    const std::size_t read = stream.read_at(0, buffer.get(), bytes);
    stream.close();
    if (bytes == 0) {
        return std::vector<std::string>{};
    }
    std::string_view text(buffer.get(), read);
    hasBom = text.starts_with(utf8ByteOrderMark);
    if (hasBom) {
        text.remove_prefix(utf8ByteOrderMark.size());
    }
    return splitIniLines(text);
}
