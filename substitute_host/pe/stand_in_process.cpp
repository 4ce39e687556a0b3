// The process as a DLL sees it: module handles, each thread's last error, and the list of
// vectored exception handlers.
//
// Left out: module handles of the system's own DLLs (asking for one stops the run), and
// calling the exception handlers: no exception is ever raised into the DLL here.
#include <algorithm>
#include <list>
#include <mutex>
#include <string>

#include "pe/loaded_modules.h"
#include "pe/run_stop.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

std::mutex guard;
std::list<PVECTORED_EXCEPTION_HANDLER> exceptionHandlers;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

HMODULE VELMORANT_STAND_IN GetModuleHandleA(LPCSTR name) {
    if (name == nullptr) {
        return reinterpret_cast<HMODULE>(pe::ProgramModule());
    }
    // A name without an extension means a DLL.
    std::string wanted = Lower(name);
    if (wanted.find('.') == std::string::npos) {
        wanted += ".dll";
    }
    if (wanted == "kernel32.dll" || wanted == "msvcrt.dll") {
        pe::StopRun("GetModuleHandleA of the system's " + wanted + " is not modelled");
    }
    if (const auto base = pe::LoadedModuleNamed(wanted)) {
        return reinterpret_cast<HMODULE>(*base);
    }
    pe::LastErrorValue() = ERROR_MOD_NOT_FOUND;
    return nullptr;
}

// Only what a DLL asks to keep itself loaded is modelled: the module holding an address, pinned.
BOOL VELMORANT_STAND_IN GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module) {
    constexpr DWORD modelled =
        GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS;
    if (flags != modelled) {
        pe::StopRun("GetModuleHandleExW with flags " + std::to_string(flags) + " is not modelled");
    }
    if (module == nullptr) {
        pe::LastErrorValue() = ERROR_INVALID_PARAMETER;
        return FALSE;
    }
    const auto base = pe::LoadedModuleHolding(reinterpret_cast<std::uintptr_t>(name));
    if (!base) {
        *module = nullptr;
        pe::LastErrorValue() = ERROR_MOD_NOT_FOUND;
        return FALSE;
    }
    pe::PinLoadedModule(*base);
    *module = reinterpret_cast<HMODULE>(*base);
    return TRUE;
}

DWORD VELMORANT_STAND_IN GetLastError() {
    return pe::LastErrorValue();
}

void VELMORANT_STAND_IN SetLastError(DWORD code) {
    pe::LastErrorValue() = code;
}

void* VELMORANT_STAND_IN AddVectoredExceptionHandler(DWORD first,
                                                     PVECTORED_EXCEPTION_HANDLER handler) {
    const std::lock_guard lock(guard);
    const auto added = first != 0 ? exceptionHandlers.insert(exceptionHandlers.begin(), handler)
                                  : exceptionHandlers.insert(exceptionHandlers.end(), handler);
    // The handle is the entry itself, which stays put until it is removed.
    return &*added;
}

DWORD VELMORANT_STAND_IN RemoveVectoredExceptionHandler(void* handle) {
    const std::lock_guard lock(guard);
    const auto entry = std::find_if(exceptionHandlers.begin(), exceptionHandlers.end(),
                                    [handle](const auto& held) { return &held == handle; });
    if (entry == exceptionHandlers.end()) {
        return 0;
    }
    exceptionHandlers.erase(entry);
    return 1;
}

std::size_t ExceptionHandlersInUse() {
    const std::lock_guard lock(guard);
    return exceptionHandlers.size();
}

}  // namespace standin
