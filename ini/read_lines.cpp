#include "ini/read_lines.h"

#include <cstring>
#include <string_view>

namespace ini {

namespace {

constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

char* find(char* begin, char* end, char byte) {
    return static_cast<char*>(std::memchr(begin, byte, static_cast<std::size_t>(end - begin)));
}

// Squeezes carriage returns, and NUL bytes when the text has any, out of [begin, end) and
// returns what is left. Most lines hold neither, or one CR at their end, so the bytes are
// searched before any is moved.
std::string_view withoutDroppedBytes(char* begin, char* end, bool textHasNul) {
    char* out = find(begin, end, '\r');
    if (textHasNul) {
        char* const nul = find(begin, out == nullptr ? end : out, '\0');
        out = nul == nullptr ? out : nul;
    }
    if (out == nullptr) {
        return {begin, static_cast<std::size_t>(end - begin)};
    }
    for (const char* in = out; in != end; ++in) {
        if (*in != '\r' && *in != '\0') {
            *out++ = *in;
        }
    }
    return {begin, static_cast<std::size_t>(out - begin)};
}

}  // namespace

LineViews::LineViews(char* text, std::size_t size)
    : at(text), end(text + size), done(size == 0), hasNul(!done && find(at, end, '\0') != nullptr) {
    if (std::string_view(text, size).starts_with(utf8ByteOrderMark)) {
        at += utf8ByteOrderMark.size();
    }
}

std::optional<std::string_view> LineViews::next() {
    if (done) {
        return std::nullopt;
    }
    char* const lineFeed = find(at, end, '\n');
    char* const lineEnd = lineFeed == nullptr ? end : lineFeed;
    const std::string_view line = withoutDroppedBytes(at, lineEnd, hasNul);
    done = lineFeed == nullptr;
    at = done ? end : lineFeed + 1;
    return line;
}

LineViews readLines(char* text, std::size_t size) {
    return {text, size};
}

}  // namespace ini
