#if defined(_WIN32)

#include <windows.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

#include "checker/system_services.h"

namespace {

// UTF-8 text to a console through its wide interface, which shows every name whatever the
// console's code page; any other standard output gets the UTF-8 bytes themselves.
class ConsoleBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            pending += traits_type::to_char_type(c);
            if (c == '\n') {
                sync();
            }
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        // A character cut between two writes waits for its remaining bytes.
        std::size_t complete = pending.size();
        for (std::size_t back = 1; back <= 3 && back <= pending.size(); ++back) {
            const auto byte = static_cast<unsigned char>(pending[pending.size() - back]);
            if ((byte & 0xC0) == 0xC0) {
                const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
                complete = length > back ? pending.size() - back : pending.size();
                break;
            }
            if ((byte & 0xC0) != 0x80) {
                break;
            }
        }
        write(pending.substr(0, complete));
        pending.erase(0, complete);
        return 0;
    }

private:
    static void write(const std::string& text) {
        if (text.empty()) {
            return;
        }
        const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (!::GetConsoleMode(output, &mode)) {
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            return;
        }
        const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(),
                                                static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(units), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                              units);
        DWORD written = 0;
        ::WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    }

    std::string pending;
};

}  // namespace

bool ConsoleIsThisProgramsAlone() {
    std::array<DWORD, 2> processes{};
    DWORD mode = 0;
    return ::GetConsoleProcessList(processes.data(), static_cast<DWORD>(processes.size())) == 1 &&
           ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode);
}

std::ostream& PlayerOutput() {
    static ConsoleBuffer buffer;
    static std::ostream stream(&buffer);
    return stream;
}

std::optional<std::string> NarrowFileName(const std::filesystem::path& name) {
    const std::wstring& wide = name.native();
    if (wide.empty()) {
        return std::string();
    }
    // UTF-8 as the system's code page spells everything, and takes no question about it.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lossy = FALSE;
    const int length =
        ::WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                              nullptr, utf8 ? nullptr : &lossy);
    if (length <= 0 || lossy) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(wide.size()), narrow.data(),
                          length, nullptr, nullptr);
    return narrow;
}

#endif
