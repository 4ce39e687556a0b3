// What a program's C runtime asks for as it starts: its command line and arguments (msvcrt's
// __wgetmainargs and _wcmdln, KERNEL32's GetCommandLineW), its environment, and the settings
// it makes before main (application type, file modes, handlers). The host gives the arguments;
// the command line is made from them as a command prompt quotes them.
//
// Left out: wildcard expansion of arguments (the C runtime asks for none), the start-up
// information's window fields (all zero, as for a program a console started), and calling the
// unhandled-exception filter or the maths error handler (no exception or maths error is raised
// into the program here).
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "pe/stand_ins.h"
#include "pe/utf16_text.h"

extern char** environ;

namespace standin {

struct STARTUPINFOW {
    DWORD cb;
    std::uint8_t rest[64];
};

namespace {

std::mutex guard;
std::vector<std::u16string> arguments;
std::vector<WCHAR*> argumentPointers{nullptr};
std::u16string commandLine;
LPWSTR commandLineText = commandLine.data();
std::vector<std::u16string> environment;
std::vector<WCHAR*> environmentPointers{nullptr};
int fileMode = 0;
int commitMode = 0;
void* exceptionFilter = nullptr;

// As CommandLineToArgvW and the C runtime read it back: quoted when it holds a space or tab or is
// empty, a quote escaped, and backslashes doubled only where a quote follows them.
std::u16string Quoted(const std::u16string& argument) {
    if (!argument.empty() && argument.find_first_of(u" \t\"") == std::u16string::npos) {
        return argument;
    }
    std::u16string quoted = u"\"";
    std::size_t backslashes = 0;
    for (const char16_t c : argument) {
        if (c == u'\\') {
            ++backslashes;
        } else {
            quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
            backslashes = 0;
        }
        quoted += c;
    }
    quoted.append(backslashes, u'\\');
    return quoted + u"\"";
}

}  // namespace

void GiveCommandLine(const std::vector<std::string>& given) {
    const std::lock_guard lock(guard);
    arguments.clear();
    commandLine.clear();
    for (const std::string& argument : given) {
        arguments.push_back(pe::Utf16(argument));
        commandLine += (commandLine.empty() ? u"" : u" ") + Quoted(arguments.back());
    }
    argumentPointers.clear();
    for (std::u16string& argument : arguments) {
        argumentPointers.push_back(argument.data());
    }
    argumentPointers.push_back(nullptr);
    commandLineText = commandLine.data();
}

void VELMORANT_CRT_STAND_IN __set_app_type(int) {}

int* VELMORANT_CRT_STAND_IN __p__fmode() {
    return &fileMode;
}

int* VELMORANT_CRT_STAND_IN __p__commode() {
    return &commitMode;
}

void VELMORANT_CRT_STAND_IN __setusermatherr(void*) {}

int VELMORANT_CRT_STAND_IN __wgetmainargs(int* argc, LPWSTR** argv, LPWSTR** environmentOut, int,
                                          void*) {
    const std::lock_guard lock(guard);
    if (environment.empty()) {
        for (char** variable = environ; *variable != nullptr; ++variable) {
            environment.push_back(pe::Utf16(*variable));
        }
        environmentPointers.clear();
        for (std::u16string& variable : environment) {
            environmentPointers.push_back(variable.data());
        }
        environmentPointers.push_back(nullptr);
    }
    *argc = static_cast<int>(arguments.size());
    *argv = argumentPointers.data();
    *environmentOut = environmentPointers.data();
    return 0;
}

LPWSTR* VELMORANT_CRT_STAND_IN __p__wcmdln() {
    return &commandLineText;
}

// msvcrt's __winitenv: the environment main is given, which the start-up code sets.
LPWSTR* standin_winitenv = nullptr;

LPWSTR VELMORANT_STAND_IN GetCommandLineW() {
    return commandLineText;
}

void VELMORANT_STAND_IN GetStartupInfoW(STARTUPINFOW* info) {
    std::memset(info->rest, 0, sizeof info->rest);
    info->cb = sizeof *info;
}

void* VELMORANT_STAND_IN SetUnhandledExceptionFilter(void* filter) {
    const std::lock_guard lock(guard);
    return std::exchange(exceptionFilter, filter);
}

}  // namespace standin
