/*
 * Joins the parts, in order, into one string.
 */
#include "checker/concat.h"

namespace checker {

std::string Concat(std::initializer_list<TextPart> parts) {
    std::size_t size = 0;
    for (const TextPart& part : parts) {
        size += part.text.size();
    }
    std::string text;
    // Sized from the first pass's total, so the appends below never reallocate.
    text.reserve(size);
    for (const TextPart& part : parts) {
        text += part.text;
    }
    return text;
}

}  // namespace checker
