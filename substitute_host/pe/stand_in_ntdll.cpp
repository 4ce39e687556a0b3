// What a program reaches of ntdll: its module handle, and through GetProcAddress the one
// routine it asks for, NtQueryInformationProcess, with the basic information of a process: the
// address of its process environment block, whose process parameters hold its current folder.
//
// Left out: every other export of ntdll and every other information class (they stop the run),
// exports of the PE modules the host loaded. The process parameters hold the current folder
// alone, as it is when the question is asked.
#include <algorithm>
#include <cstring>
#include <string>

#include "pe/handle_table.h"
#include "pe/listed_processes.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"
#include "pe/windows_paths.h"

namespace standin {

namespace {

// Where ntdll's handle points: memory of the host's no module holds.
alignas(0x1000) const unsigned char ntdllModule[0x1000] = {};

// Offsets in the 32-bit process environment block and its process parameters, as Windows lays
// them out.
constexpr std::size_t PebProcessParameters = 0x10;
constexpr std::size_t ParametersCurrentFolder = 0x24;  // a UNICODE_STRING
constexpr std::size_t ParametersSize = 0x1000;
constexpr std::size_t ParametersFolderText = 0x400;

struct UnicodeString {
    std::uint16_t length;  // in bytes, without the terminating zero
    std::uint16_t capacity;
    WCHAR* text;
};

// The process parameters with the current folder, kept as Windows keeps it: with a separator at
// its end.
std::uint8_t* ParametersNow() {
    static std::uint8_t* const parameters = [] {
        auto* block = new std::uint8_t[ParametersSize]();
        std::memcpy(pe::ProcessEnvironmentBlock() + PebProcessParameters, &block, sizeof block);
        return block;
    }();
    std::u16string folder = pe::CurrentWindowsFolder();
    if (folder.back() != u'\\') {
        folder += u'\\';
    }
    auto* text = reinterpret_cast<WCHAR*>(parameters + ParametersFolderText);
    constexpr std::size_t room = (ParametersSize - ParametersFolderText) / sizeof(WCHAR);
    if (folder.size() >= room) {
        pe::StopRun("a current folder of " + std::to_string(folder.size()) +
                    " characters is not modelled in the process parameters");
    }
    std::copy(folder.begin(), folder.end(), text);
    text[folder.size()] = u'\0';
    const UnicodeString current{static_cast<std::uint16_t>(folder.size() * sizeof(WCHAR)),
                                static_cast<std::uint16_t>(room * sizeof(WCHAR)), text};
    std::memcpy(parameters + ParametersCurrentFolder, &current, sizeof current);
    return parameters;
}

HMODULE NtdllHandle() {
    return reinterpret_cast<HMODULE>(const_cast<unsigned char*>(ntdllModule));
}

}  // namespace

HMODULE VELMORANT_STAND_IN GetModuleHandleW(LPCWSTR name) {
    if (name == nullptr) {
        return GetModuleHandleA(nullptr);
    }
    std::string wanted = pe::Utf8(pe::TerminatedWide(name));
    std::transform(wanted.begin(), wanted.end(), wanted.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (wanted == "ntdll.dll" || wanted == "ntdll") {
        return NtdllHandle();
    }
    return GetModuleHandleA(wanted.c_str());
}

void* VELMORANT_STAND_IN GetProcAddress(HMODULE module, LPCSTR name) {
    const bool byName = reinterpret_cast<std::uintptr_t>(name) > 0xFFFF;
    if (module != NtdllHandle() || !byName || std::string(name) != "NtQueryInformationProcess") {
        pe::StopRun(std::string("GetProcAddress of ") + (byName ? name : "an ordinal") +
                    " is not modelled");
    }
    return reinterpret_cast<void*>(&NtQueryInformationProcess);
}

NTSTATUS VELMORANT_STAND_IN NtQueryInformationProcess(HANDLE process, int informationClass,
                                                      void* information, ULONG length,
                                                      ULONG* returned) {
    if (informationClass != ProcessBasicInformation) {
        pe::StopRun("NtQueryInformationProcess of class " + std::to_string(informationClass) +
                    " is not modelled");
    }
    const DWORD lastError = pe::LastErrorValue();
    const DWORD id = GetProcessId(process);
    pe::LastErrorValue() = lastError;
    if (id == 0) {
        return STATUS_INVALID_HANDLE;
    }
    if (length != sizeof(PROCESS_BASIC_INFORMATION)) {
        return STATUS_INFO_LENGTH_MISMATCH;
    }
    ParametersNow();
    PROCESS_BASIC_INFORMATION basic{};
    basic.ExitStatus = STATUS_PENDING;  // STILL_ACTIVE: it runs
    basic.PebBaseAddress = pe::ProcessEnvironmentBlock();
    basic.AffinityMask = 1;
    basic.BasePriority = 8;
    basic.UniqueProcessId = id;
    std::memcpy(information, &basic, sizeof basic);
    if (returned) {
        *returned = sizeof basic;
    }
    return STATUS_SUCCESS;
}

}  // namespace standin
