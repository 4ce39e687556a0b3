#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace checker {

// One part of a text that Concat joins: a string literal's length is known as it is compiled,
// so that a sentence of many literal parts costs no count of its characters.
class TextPart {
public:
    template <std::size_t Size>
    constexpr TextPart(const char (&literal)[Size]) : text(literal, Size - 1) {}
    template <typename Pointer, typename = std::enable_if_t<std::is_same_v<Pointer, const char*> ||
                                                            std::is_same_v<Pointer, char*>>>
    constexpr TextPart(Pointer pointer) : text(pointer) {}
    constexpr TextPart(std::string_view view) : text(view) {}
    TextPart(const std::string& string) : text(string) {}

    std::string_view text;
};

// `parts` one after another, as one string. The checker's sentences are built of many parts:
// written as one call each, rather than a chain of `+` whose every step allocates a string and
// gives its caller the code to free it, they take a fraction of the program's size.
std::string Concat(std::initializer_list<TextPart> parts);

}  // namespace checker
