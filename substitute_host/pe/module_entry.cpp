/*
 * Runs a module's load-time code as Windows does. The constructor reads the entry point and the
 * TLS directory from the mapped image. allocateTls claims one of 64 process-wide implicit TLS
 * indexes and gives the current thread its block. A thread's blocks sit in a 64-pointer array
 * reached through ThreadLocalStoragePointer, indexed by the module's index. The notify methods
 * call the TLS callbacks, then the entry point. allocateTls comes after construction and before
 * the thread methods, which use the index it chooses.
 */
#include "pe/module_entry.h"

#include <cstdlib>

#include "pe/run_stop.h"
#include "pe/thread_environment.h"
#include "pe/windows_types.h"

namespace pe {

namespace {

// The reason codes DLL_PROCESS_DETACH, DLL_PROCESS_ATTACH, DLL_THREAD_ATTACH and
// DLL_THREAD_DETACH, passed to the callbacks and the entry point.
constexpr std::uint32_t ProcessDetach = 0;
constexpr std::uint32_t ProcessAttach = 1;
constexpr std::uint32_t ThreadAttach = 2;
constexpr std::uint32_t ThreadDetach = 3;
// Implicit TLS indexes, one per module that has TLS, in each thread's TLS pointer array.
constexpr std::uint32_t ImplicitTlsModules = 64;

using EntryPoint = win::BOOL(VELMORANT_WINAPI*)(void* module, win::DWORD reason, void* reserved);
using TlsCallback = void(VELMORANT_WINAPI*)(void* module, win::DWORD reason, void* reserved);
using ProgramEntryPoint = int (*)();

// Marks which implicit TLS indexes are taken; allocateTls claims the lowest free one and the
// destructor frees it again.
std::vector<bool> implicitTlsIndexes(ImplicitTlsModules, false);
// Any non-null value: Windows passes one for the modules loaded with the process and when it
// ends.
int processWide;

}  // namespace

ModuleEntry::ModuleEntry(const ImageFile& file, const MappedImage& image)
    : base(image.address()), image(image) {
    if (file.headers.entryPoint != 0) {
        entryPoint =
            reinterpret_cast<std::uintptr_t>(image.at(file.headers.entryPoint, 1, "entry point"));
    }
    const PeDataDirectory tls = file.headers.directory(PeDirectory::Tls);
    if (tls.size == 0) {
        return;
    }
    // The 32-bit TLS directory holds five fields in this order: the template's start, its end, the
    // address of the index slot, the address of the callback list and the zero-fill size. The
    // first four are virtual addresses, which rvaOf converts.
    const auto start = image.read<std::uint32_t>(tls.rva, "TLS directory");
    const auto end = image.read<std::uint32_t>(tls.rva + 4, "TLS directory");
    const auto index = image.read<std::uint32_t>(tls.rva + 8, "TLS directory");
    const auto list = image.read<std::uint32_t>(tls.rva + 12, "TLS directory");
    const auto zeroFill = image.read<std::uint32_t>(tls.rva + 16, "TLS directory");
    hasTls = true;
    tlsIndexRva = image.rvaOf(index, "TLS index");
    if (end < start) {
        throw ImageRefused("its TLS template ends before it starts");
    }
    const std::uint8_t* const templateStart =
        image.at(image.rvaOf(start, "TLS template"), end - start, "TLS template");
    tlsTemplate.assign(templateStart, templateStart + (end - start));
    // The block is the copied template followed by zeroFill zero bytes: a template from 0x10003000
    // to 0x10003010 with zeroFill 8 gives a 24-byte block.
    tlsTemplate.resize(tlsTemplate.size() + zeroFill, 0);
    if (list != 0) {
        // The callback list is an array of virtual addresses ended by a zero entry.
        for (std::uint32_t at = image.rvaOf(list, "TLS callback list");; at += 4) {
            const auto callback = image.read<std::uint32_t>(at, "TLS callback list");
            if (callback == 0) {
                break;
            }
            callbacks.push_back(reinterpret_cast<std::uintptr_t>(
                image.at(image.rvaOf(callback, "TLS callback"), 1, "TLS callback")));
        }
    }
}

ModuleEntry::~ModuleEntry() {
    if (tlsBlock != nullptr) {
        // Clears the slot in the destroying thread's pointer array and frees the block that
        // allocateTls made.
        ThreadLocalStoragePointer()[tlsIndex] = nullptr;
        std::free(tlsBlock);
        implicitTlsIndexes[tlsIndex] = false;
    }
}

void ModuleEntry::notifyCallbacks(std::uint32_t reason, void* reserved) {
    for (const std::uintptr_t callback : callbacks) {
        reinterpret_cast<TlsCallback>(callback)(reinterpret_cast<void*>(base), reason, reserved);
    }
}

bool ModuleEntry::notify(std::uint32_t reason, void* reserved) {
    notifyCallbacks(reason, reserved);
    if (entryPoint == 0) {
        return true;
    }
    return reinterpret_cast<EntryPoint>(entryPoint)(reinterpret_cast<void*>(base), reason,
                                                    reserved) != win::FALSE;
}

std::uint8_t* ModuleEntry::giveThreadTls() {
    void**& blocks = ThreadLocalStoragePointer();
    if (blocks == nullptr) {
        blocks = static_cast<void**>(std::calloc(ImplicitTlsModules, sizeof(void*)));
    }
    // Asks for at least one byte, so an empty template does not ask malloc for zero bytes, which
    // may return null and be taken as a failure.
    auto* const block =
        static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(tlsTemplate.size(), 1)));
    if (blocks == nullptr || block == nullptr) {
        StopRun("cannot allocate a module's implicit TLS");
    }
    std::copy(tlsTemplate.begin(), tlsTemplate.end(), block);
    blocks[tlsIndex] = block;
    return block;
}

void ModuleEntry::allocateTls() {
    if (hasTls) {
        std::uint32_t index = 0;
        while (index < ImplicitTlsModules && implicitTlsIndexes[index]) {
            ++index;
        }
        if (index == ImplicitTlsModules) {
            StopRun("more modules with implicit TLS than the PE host holds");
        }
        implicitTlsIndexes[index] = true;
        tlsIndex = index;
        tlsBlock = giveThreadTls();
        image.write(tlsIndexRva, index, "TLS index");
    }
}

bool ModuleEntry::attach() {
    EnterWindowsThread();
    return notify(ProcessAttach, nullptr);
}

void ModuleEntry::attachThread() {
    EnterWindowsThread();
    if (hasTls) {
        giveThreadTls();
    }
    notify(ThreadAttach, nullptr);
}

void ModuleEntry::detachThread() {
    notify(ThreadDetach, nullptr);
    // The callbacks and entry point still see the thread's block during ThreadDetach; it is freed
    // only afterwards.
    if (hasTls) {
        void*& block = ThreadLocalStoragePointer()[tlsIndex];
        std::free(block);
        block = nullptr;
    }
}

void ModuleEntry::detach() {
    notify(ProcessDetach, nullptr);
}

void ModuleEntry::detachAtProcessEnd() {
    notify(ProcessDetach, &processWide);
}

int ModuleEntry::startProgram() {
    EnterWindowsThread();
    notifyCallbacks(ProcessAttach, &processWide);
    if (entryPoint == 0) {
        StopRun("the program has no entry point");
    }
    return reinterpret_cast<ProgramEntryPoint>(entryPoint)();
}

void ModuleEntry::endProgram() {
    notifyCallbacks(ProcessDetach, &processWide);
}

}  // namespace pe
