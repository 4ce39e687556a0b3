// The standard handles and the console, as a program started from a command prompt or from
// Explorer finds them (ProgramStart). The console window is the host's own standard output and
// input: what the program writes to it arrives there in UTF-8, and what is typed is read from
// there.
//
// Left out: console input records, colours, cursor and window, and writing to the console
// through WriteFile (the C runtime's streams write to standard output through the host's
// own file instead).
#include <unistd.h>

#include <array>
#include <mutex>

#include "pe/handle_table.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"

namespace standin {

namespace {

// Windows' modes for a new console: input processed, line by line, echoed, with insert and
// quick-edit on; output processed, wrapping at the end of a line.
constexpr DWORD ConsoleInputMode = 0x1E7;
constexpr DWORD ConsoleOutputMode = 0x3;
// The command prompt that started the program shares its console.
constexpr DWORD PromptProcessId = 1;

std::mutex guard;
ProgramStart start = ProgramStart::PromptRedirected;
std::array<HANDLE, 3> standardHandles{};

BOOL Fail(DWORD code) {
    pe::LastErrorValue() = code;
    return FALSE;
}

bool IsConsole(HANDLE handle, bool output) {
    const auto object = ObjectOf(handle);
    return object && (output ? std::holds_alternative<ConsoleOutput>(*object)
                             : std::holds_alternative<ConsoleInput>(*object) ||
                                   std::holds_alternative<ConsoleOutput>(*object));
}

}  // namespace

void StartedAs(ProgramStart how) {
    const std::lock_guard lock(guard);
    start = how;
}

HANDLE VELMORANT_STAND_IN GetStdHandle(DWORD which) {
    const std::size_t index = STD_INPUT_HANDLE - which;
    if (index >= standardHandles.size()) {
        Fail(ERROR_INVALID_HANDLE);
        return INVALID_HANDLE_VALUE;
    }
    const std::lock_guard lock(guard);
    HANDLE& handle = standardHandles[index];
    if (handle == nullptr) {
        if (start == ProgramStart::PromptRedirected) {
            handle = AddHandle(OpenFile{::dup(static_cast<int>(index))});
        } else if (index == 0) {
            handle = AddHandle(ConsoleInput{});
        } else {
            handle = AddHandle(ConsoleOutput{});
        }
    }
    return handle;
}

BOOL VELMORANT_STAND_IN GetConsoleMode(HANDLE console, DWORD* mode) {
    if (!IsConsole(console, false)) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (mode == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    *mode = std::holds_alternative<ConsoleInput>(*ObjectOf(console)) ? ConsoleInputMode
                                                                     : ConsoleOutputMode;
    return TRUE;
}

BOOL VELMORANT_STAND_IN WriteConsoleW(HANDLE console, const void* text, DWORD units, DWORD* written,
                                      void*) {
    if (written != nullptr) {
        *written = 0;
    }
    if (!IsConsole(console, true)) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    const std::string shown = pe::Utf8(std::u16string_view(static_cast<const WCHAR*>(text), units));
    for (std::size_t done = 0; done < shown.size();) {
        const ssize_t wrote = ::write(STDOUT_FILENO, shown.data() + done, shown.size() - done);
        if (wrote <= 0) {
            pe::StopRun("cannot write the console's text to the host's standard output");
        }
        done += static_cast<std::size_t>(wrote);
    }
    if (written != nullptr) {
        *written = units;
    }
    return TRUE;
}

DWORD VELMORANT_STAND_IN GetConsoleProcessList(DWORD* processes, DWORD count) {
    if (processes == nullptr || count == 0) {
        Fail(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::lock_guard lock(guard);
    const DWORD own = static_cast<DWORD>(::getpid());
    const bool alone = start == ProgramStart::OwnConsole;
    const DWORD attached = alone ? 1 : 2;
    // A list too short for every process gets none: the count tells how long it must be.
    if (count >= attached) {
        processes[0] = own;
        if (!alone) {
            processes[1] = PromptProcessId;
        }
    }
    return attached;
}

}  // namespace standin
