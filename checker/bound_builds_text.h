#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "host/build_signatures.h"

namespace checker {

// The builds of the game that Velmorant works in, as the bound rows of a table name them in a
// sentence: "build 1001", "builds 1001 and 1002", "builds 1001, 1002 and 1003". Written out at
// compile time, as the table is known then: the checker carries the text alone.

// Writes the text for `rows` to `text` unless it is null, and returns its length either way.
constexpr std::size_t WriteBoundBuilds(std::span<const host::BuildSignature> rows, char* text) {
    std::size_t length = 0;
    const auto put = [&](std::string_view part) {
        for (const char c : part) {
            if (text != nullptr) {
                text[length] = c;
            }
            ++length;
        }
    };
    std::size_t left = host::BoundBuildCount(rows);
    put(left == 1 ? "build " : "builds ");
    for (const host::BuildSignature& row : rows) {
        if (!row.places) {
            continue;
        }
        std::uint32_t divisor = 1;
        while (row.build / divisor >= 10) {
            divisor *= 10;
        }
        for (; divisor != 0; divisor /= 10) {
            const char digit = static_cast<char>('0' + row.build / divisor % 10);
            put(std::string_view(&digit, 1));
        }
        --left;
        put(left > 1 ? ", " : left == 1 ? " and " : "");
    }
    return length;
}

template <const auto& Rows>
inline constexpr auto BoundBuildsOf = [] {
    std::array<char, WriteBoundBuilds(Rows, nullptr)> text{};
    WriteBoundBuilds(Rows, text.data());
    return text;
}();

// The text for the signature table itself.
constexpr std::string_view BoundBuildsText() {
    constexpr const auto& text = BoundBuildsOf<host::BuildSignatures>;
    return {text.data(), text.size()};
}

}  // namespace checker
