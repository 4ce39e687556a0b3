#include "checker/plain_lines.h"

#include <algorithm>
#include <cstdint>

namespace checker {

namespace {

// The length of the UTF-8 character starting with `lead`; 1 for a stray byte.
std::size_t CharacterLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

std::uint32_t CodePoint(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return lead;
    }
    std::uint32_t point = lead & (0x7F >> character.size());
    for (std::size_t i = 1; i < character.size(); ++i) {
        point = point << 6 | (static_cast<unsigned char>(character[i]) & 0x3F);
    }
    return point;
}

bool IsWide(std::uint32_t point) {
    return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0xA4CF) ||
           (point >= 0xAC00 && point <= 0xD7A3) || (point >= 0xF900 && point <= 0xFAFF) ||
           (point >= 0xFE30 && point <= 0xFE4F) || (point >= 0xFF00 && point <= 0xFF60) ||
           (point >= 0xFFE0 && point <= 0xFFE6) || (point >= 0x20000 && point <= 0x3FFFD);
}

// Each character of `text` in turn, with its width.
template <typename Visit>
void ForEachCharacter(std::string_view text, Visit visit) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length =
            std::min(CharacterLength(static_cast<unsigned char>(text[at])), text.size() - at);
        const std::string_view character = text.substr(at, length);
        visit(character, IsWide(CodePoint(character)) ? 2u : 1u);
        at += length;
    }
}

}  // namespace

std::size_t DisplayWidth(std::string_view text) {
    std::size_t width = 0;
    ForEachCharacter(text, [&](std::string_view, std::size_t columns) { width += columns; });
    return width;
}

std::string Wrapped(std::string_view text, std::size_t indent) {
    std::string out;
    std::string line;  // the current line, without its margin
    // The first line keeps the text's own leading spaces.
    std::size_t margin = std::min(text.find_first_not_of(' '), text.size());
    std::size_t width = margin;  // the columns the current line takes, margin included
    auto endLine = [&] {
        out += std::string(margin, ' ') + line + "\n";
        line.clear();
        margin = width = indent;
    };
    auto place = [&](std::string_view word) {
        // A word that fits a line of its own starts one; a longer one starts where it stands.
        const std::size_t wordWidth = DisplayWidth(word);
        if (!line.empty() && width + 1 + wordWidth > ConsoleColumns &&
            indent + wordWidth <= ConsoleColumns) {
            endLine();
        }
        bool space = !line.empty();
        // Piece by piece, each ending in a path separator but the last.
        for (std::size_t at = 0; at < word.size();) {
            const std::size_t separator = word.find_first_of("\\/", at);
            const std::size_t end =
                separator == std::string_view::npos ? word.size() : separator + 1;
            const std::string_view piece = word.substr(at, end - at);
            at = end;
            if (!line.empty() && width + space + DisplayWidth(piece) > ConsoleColumns) {
                endLine();
                space = false;
            }
            if (space) {
                line += ' ';
                ++width;
                space = false;
            }
            // A name wider than a whole line is cut where the line ends.
            ForEachCharacter(piece, [&](std::string_view character, std::size_t columns) {
                if (!line.empty() && width + columns > ConsoleColumns) {
                    endLine();
                }
                line += character == std::string_view(&NonBreakingSpace, 1) ? " " : character;
                width += columns;
            });
        }
    };
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t space = std::min(text.find(' ', at), text.size());
        if (space > at) {
            place(text.substr(at, space - at));
        }
        at = space + 1;
    }
    out += std::string(margin, ' ') + line + "\n";
    return out;
}

}  // namespace checker
