/*
 * ProtectReadExecute sets pages with VirtualProtect directly and records them for ResetProtection
 * to make writable again. RefuseProtectionChanges sets a flag. It also points the KERNEL32
 * VirtualProtect import of each module loaded from the current folder at RefusingVirtualProtect,
 * which fails while the flag is up. ResetProtection only lowers the flag, so routed modules reach
 * the real VirtualProtect again.
 */
#if defined(_WIN32)

#include <windows.h>
// After <windows.h>, which it needs.
#include <psapi.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "protection_control.h"

namespace {

bool refused = false;
std::vector<std::pair<std::uintptr_t, std::size_t>> readExecute;

void Protect(std::uintptr_t start, std::size_t length, DWORD protection) {
    DWORD old = 0;
    ::VirtualProtect(reinterpret_cast<void*>(start), length, protection, &old);
}

// Fails as a denied VirtualProtect does: FALSE with ERROR_ACCESS_DENIED, leaving *old untouched.
BOOL WINAPI RefusingVirtualProtect(void* address, SIZE_T size, DWORD protection, DWORD* old) {
    if (refused) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return ::VirtualProtect(address, size, protection, old);
}

// Points the module's import of KERNEL32's VirtualProtect at RefusingVirtualProtect.
void RouteVirtualProtect(HMODULE module) {
    auto* const base = reinterpret_cast<std::uint8_t*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // e_lfanew locates the NT headers; every offset read below is relative to base.
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.Size == 0) {
        return;
    }
    // The descriptor list ends at an entry whose Name is zero; only KERNEL32's entry, matched
    // without regard to case, is rewritten.
    for (auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        if (::_stricmp(reinterpret_cast<const char*>(base + entry->Name), "KERNEL32.dll") != 0) {
            continue;
        }
        // Names and slots run in step, entry for entry, until a zero name entry.
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An ordinal import has no name to match.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* const byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "VirtualProtect") == 0) {
                // The slot's page is made writable for the single write, then its old protection
                // is restored.
                DWORD old = 0;
                ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                 &old);
                slots->u1.Function = reinterpret_cast<std::uintptr_t>(&RefusingVirtualProtect);
                ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
            }
        }
    }
}

}  // namespace

void ProtectReadExecute(std::uintptr_t start, std::size_t length) {
    Protect(start, length, PAGE_EXECUTE_READ);
    readExecute.emplace_back(start, length);
}

// The plug-in's calls reach KERNEL32's own VirtualProtect through its import table: in every
// module loaded from the current folder (where the host's plug-in copies lie), that entry is
// pointed at the host's, which refuses.
void RefuseProtectionChanges() {
    refused = true;
    // At most 256 handles fit. needed counts bytes and may exceed that, hence both loop bounds.
    HMODULE modules[256];
    DWORD needed = 0;
    if (!::K32EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &needed)) {
        return;
    }
    const auto here = std::filesystem::current_path();
    for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 256; ++i) {
        wchar_t name[MAX_PATH];
        if (::GetModuleFileNameW(modules[i], name, MAX_PATH) != 0 &&
            std::filesystem::equivalent(std::filesystem::path(name).parent_path(), here)) {
            RouteVirtualProtect(modules[i]);
        }
    }
}

void ResetProtection() {
    refused = false;
    for (const auto& [start, length] : readExecute) {
        // Read-write-execute: the writable form of what ProtectReadExecute set.
        Protect(start, length, PAGE_EXECUTE_READWRITE);
    }
    readExecute.clear();
}

#endif
