#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ini {

class LineViews;

// The lines of the `size` bytes of settings text at `text`, handed out in order by next() as
// views into the text. A UTF-8 byte-order mark at the very start is not text; the same bytes
// anywhere else are. A line feed ends a line and is not part of it; every carriage return and
// NUL byte is dropped wherever it stands, so CR LF reads as LF and a lone CR joins its
// neighbours. The text after the last line feed is always the last line, even when empty; text
// of no bytes at all has no lines.
//
// Works in place and allocates nothing, so that text of any size costs no memory beyond its
// own: next() squeezes the bytes to drop out of the line it hands out, where that line lies,
// and changes no byte outside it, so the lines handed out stay valid together for as long as
// the text lives.
[[nodiscard]] LineViews readLines(char* text, std::size_t size);

// The lines readLines hands out, one at a time.
class LineViews {
public:
    // The next line, or nothing once the text is used up.
    [[nodiscard]] std::optional<std::string_view> next();

private:
    friend LineViews readLines(char* text, std::size_t size);
    LineViews(char* text, std::size_t size);

    char* at;
    char* end;
    bool done;
    bool hasNul;  // whether any line may need NUL bytes dropped
};

}  // namespace ini
