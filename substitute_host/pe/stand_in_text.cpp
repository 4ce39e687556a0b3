// Text between code pages and UTF-16: UTF-8 and the ANSI code page (code_page.h).
//
// Left out: every other code page, flags but MB_ERR_INVALID_CHARS and WC_NO_BEST_FIT_CHARS, a
// default character of the caller's, and flags or the missing-character question with UTF-8
// (they stop the run).
#include <algorithm>

#include "pe/code_page.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"

namespace standin {

namespace {

int Fail(DWORD code) {
    pe::LastErrorValue() = code;
    return 0;
}

bool IsUtf8(unsigned codePage) {
    return codePage == CP_UTF8;
}

bool IsAnsi(unsigned codePage) {
    return codePage == CP_ACP || codePage == pe::AnsiCodePage;
}

// The converted text into the caller's buffer: its length when `room` is 0, the count written
// when it fits, and nothing with ERROR_INSUFFICIENT_BUFFER when it does not.
template <typename Text, typename Unit>
int Hand(const Text& converted, Unit* buffer, int room) {
    const int needed = static_cast<int>(converted.size());
    if (room == 0) {
        return needed;
    }
    if (needed > room) {
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy(converted.begin(), converted.end(), buffer);
    return needed;
}

}  // namespace

unsigned VELMORANT_STAND_IN GetACP() {
    return pe::AnsiCodePage;
}

int VELMORANT_STAND_IN MultiByteToWideChar(unsigned codePage, DWORD flags, LPCSTR text, int bytes,
                                           LPWSTR wide, int units) {
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0 || !(IsUtf8(codePage) || IsAnsi(codePage))) {
        pe::StopRun("MultiByteToWideChar is modelled only for UTF-8 and the ANSI code page");
    }
    if (text == nullptr || bytes == 0 || bytes < -1 || units < 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // -1: the text up to and with its zero.
    const std::string_view source(text, bytes == -1 ? std::char_traits<char>::length(text) + 1
                                                    : static_cast<std::size_t>(bytes));
    const std::u16string converted = IsUtf8(codePage) ? pe::Utf16(source) : pe::FromAnsi(source);
    // Valid UTF-8 is the one text that comes back unchanged.
    if ((flags & MB_ERR_INVALID_CHARS) != 0 && IsUtf8(codePage) && pe::Utf8(converted) != source) {
        return Fail(ERROR_NO_UNICODE_TRANSLATION);
    }
    return Hand(converted, wide, units);
}

int VELMORANT_STAND_IN WideCharToMultiByte(unsigned codePage, DWORD flags, LPCWSTR wide, int units,
                                           char* text, int bytes, LPCSTR defaultCharacter,
                                           BOOL* usedDefault) {
    if (!(IsUtf8(codePage) || IsAnsi(codePage)) || (flags & ~WC_NO_BEST_FIT_CHARS) != 0 ||
        defaultCharacter != nullptr) {
        pe::StopRun("WideCharToMultiByte is modelled only for UTF-8 and the ANSI code page");
    }
    // Windows' documentation has UTF-8 take neither flags nor the question whether a character
    // was missing (ERROR_INVALID_PARAMETER), where Wine converts as if they were not there: no
    // answer here could be both's.
    if (IsUtf8(codePage) && (flags != 0 || usedDefault != nullptr)) {
        pe::StopRun(
            "WideCharToMultiByte to UTF-8 with flags or a missing-character question is not "
            "modelled");
    }
    if (wide == nullptr || units == 0 || units < -1 || bytes < 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::u16string_view source(wide, units == -1
                                               ? std::char_traits<char16_t>::length(wide) + 1
                                               : static_cast<std::size_t>(units));
    bool lossy = false;
    const std::string converted = IsUtf8(codePage) ? pe::Utf8(source) : pe::ToAnsi(source, lossy);
    const int handed = Hand(converted, text, bytes);
    if (usedDefault != nullptr && handed != 0) {
        *usedDefault = lossy ? TRUE : FALSE;
    }
    return handed;
}

std::size_t VELMORANT_CRT_STAND_IN wcslen(LPCWSTR text) {
    return std::char_traits<char16_t>::length(text);
}

}  // namespace standin
