// The PE host's own pieces that the shipping scenarios do not reach: the thread environment
// Windows code finds, how imports are bound, and what an unmodelled import does when used.
#include <cstdint>
#include <string>

#include "gtest/gtest.h"
#include "pe/import_table.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/unmodelled_imports.h"
#include "platform/memory.h"

namespace {

std::uint32_t FsWord(std::uint32_t offset) {
    std::uint32_t value = 0;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
}

TEST(PeThreadEnvironment, WindowsCodeFindsItsTebPebAndPrecision) {
    pe::EnterWindowsThread();
    const auto teb = reinterpret_cast<std::uint32_t>(pe::CurrentTeb());
    EXPECT_EQ(FsWord(0x18), teb);          // NT_TIB.Self
    EXPECT_EQ(FsWord(0x00), 0xFFFFFFFFu);  // no exception registration yet
    const std::uint32_t here = reinterpret_cast<std::uint32_t>(&teb);
    EXPECT_GT(FsWord(0x04), here);  // stack base, above
    EXPECT_LT(FsWord(0x08), here);  // stack limit, below
    const auto* const peb = reinterpret_cast<const std::uint32_t*>(FsWord(0x30));
    ASSERT_NE(peb, nullptr);
    EXPECT_EQ(peb[2], platform::main_image_base());  // PEB.ImageBaseAddress
    EXPECT_EQ(pe::X87ControlWord(), pe::WindowsX87ControlWord);

    standin::SetLastError(0xBEEF);
    EXPECT_EQ(FsWord(0x34), 0xBEEFu);  // TEB.LastErrorValue
    const win::DWORD slot = standin::TlsAlloc();
    ASSERT_LT(slot, 64u);
    ASSERT_TRUE(standin::TlsSetValue(slot, pe::CurrentTeb()));
    EXPECT_EQ(FsWord(0xE10 + 4 * slot), teb);  // TEB.TlsSlots
    EXPECT_TRUE(standin::TlsFree(slot));
}

TEST(PeImportTable, BindsByNameInEitherCaseOfTheDllAndKnowsNoOtherNames) {
    struct Case {
        const char* dll;
        const char* name;
        void* address;  // null: some address of the host's, not a stand-in's
        bool known;
    } cases[] = {
        {"KERNEL32.dll", "VirtualProtect", reinterpret_cast<void*>(&standin::VirtualProtect), true},
        {"kernel32.DLL", "TlsAlloc", reinterpret_cast<void*>(&standin::TlsAlloc), true},
        {"msvcrt.dll", "malloc", reinterpret_cast<void*>(&standin::malloc), true},
        {"KERNEL32.dll", "Sleep", nullptr, true},
        {"msvcrt.dll", "_iob", nullptr, true},
        {"KERNEL32.dll", "malloc", nullptr, false},
        {"msvcrt.dll", "VirtualProtect", nullptr, false},
        {"KERNEL32.dll", "virtualprotect", nullptr, false},
        {"USER32.dll", "MessageBoxA", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dll) + "!" + c.name);
        const auto address = pe::ImportAddress(c.dll, c.name);
        ASSERT_EQ(address.has_value(), c.known);
        if (c.known && c.address != nullptr) {
            EXPECT_EQ(*address, c.address);
        }
        if (c.known) {
            EXPECT_NE(*address, nullptr);
        }
    }
}

TEST(PeUnmodelledImportsDeathTest, CallingOneStopsTheRunNamingIt) {
    using Routine = void (*)();
    const auto sleep = reinterpret_cast<Routine>(pe::StoppingRoutine("KERNEL32.dll!Sleep"));
    EXPECT_EXIT(sleep(), ::testing::ExitedWithCode(1),
                "^pe host: the DLL called KERNEL32.dll!Sleep, which the PE host does not model\n$");
    // Each import its own routine, so that the message names the right one.
    EXPECT_NE(pe::StoppingRoutine("msvcrt.dll!abort"), reinterpret_cast<void*>(sleep));
    const auto abort = reinterpret_cast<Routine>(pe::StoppingRoutine("msvcrt.dll!abort"));
    EXPECT_EXIT(abort(), ::testing::ExitedWithCode(1), "called msvcrt.dll!abort,");
}

TEST(PeUnmodelledImportsDeathTest, UsingAVariableStopsTheRunNamingIt) {
    auto* const iob = static_cast<volatile int*>(pe::StoppingVariable("msvcrt.dll!_iob"));
    EXPECT_EXIT(static_cast<void>(iob[8]), ::testing::ExitedWithCode(1),
                "^pe host: the DLL used msvcrt.dll!_iob, which the PE host does not model\n$");
}

}  // namespace
