#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ini {

// The lines of settings text, one at a time, in order. A UTF-8 byte-order mark at the very
// start is not text; the same bytes anywhere else are. A line feed ends a line and is not part
// of it; every carriage return and NUL byte is dropped wherever it stands, so CR LF reads as LF
// and a lone CR joins its neighbours. The text after the last line feed is always the last
// line, even when empty; text of no bytes at all has no lines.
//
// Works in place, so that text of any size costs no memory beyond its own: the bytes to drop
// are squeezed out of each line where it lies. The text must outlive the lines handed out,
// which stay valid together.
class IniTextLines {
public:
    IniTextLines(char* text, std::size_t size);

    // The next line, or nothing once the text is used up.
    [[nodiscard]] std::optional<std::string_view> next();

private:
    char* at;
    char* end;
    bool done;
    bool hasNul;  // whether any line may need NUL bytes dropped
};

}  // namespace ini
