// The PE host's own pieces that the shipping scenarios do not reach: the thread environment
// Windows code finds, how imports are bound, what an unmodelled import does when used, and the
// DLLs it refuses that the checker's reader accepts; and the MAX_PATH limit of plain paths, which
// Windows has and Wine does not, so that the conformance program cannot assert it of both.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "pe/image_file.h"
#include "pe/import_table.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/unmodelled_imports.h"
#include "pe_image/pe32_writer.h"
#include "platform/memory.h"
#include "support/scratch_folder.h"

namespace {

// Reads a 32-bit word at `offset` in the FS segment, where i386 Windows code looks for its thread
// environment block. This lets the tests check what EnterWindowsThread set up.
std::uint32_t FsWord(std::uint32_t offset) {
    std::uint32_t value = 0;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
}

TEST(PeThreadEnvironment, WindowsCodeFindsItsTebPebAndPrecision) {
    pe::EnterWindowsThread();
    const auto teb = reinterpret_cast<std::uint32_t>(pe::CurrentTeb());
    EXPECT_EQ(FsWord(0x18), teb);          // NT_TIB.Self
    // 0xFFFFFFFF marks the end of an empty exception registration chain.
    EXPECT_EQ(FsWord(0x00), 0xFFFFFFFFu);  // no exception registration yet
    // The address of a local variable lies on this thread's stack, so the stack base must be above
    // it and the stack limit below it.
    const std::uint32_t here = reinterpret_cast<std::uint32_t>(&teb);
    EXPECT_GT(FsWord(0x04), here);  // stack base, above
    EXPECT_LT(FsWord(0x08), here);  // stack limit, below
    const auto* const peb = reinterpret_cast<const std::uint32_t*>(FsWord(0x30));
    ASSERT_NE(peb, nullptr);
    // The third 32-bit word of the PEB is the image base of the main image.
    EXPECT_EQ(peb[2], platform::main_image_base());  // PEB.ImageBaseAddress
    EXPECT_EQ(pe::X87ControlWord(), pe::WindowsX87ControlWord);

    standin::SetLastError(0xBEEF);
    // SetLastError writes its value into the TEB itself, where Windows code reads it straight from
    // FS.
    EXPECT_EQ(FsWord(0x34), 0xBEEFu);  // TEB.LastErrorValue
    const win::DWORD slot = standin::TlsAlloc();
    // The TEB holds 64 TLS slots, so a slot index must stay below 64 to land in the array at
    // 0xE10.
    ASSERT_LT(slot, 64u);
    ASSERT_TRUE(standin::TlsSetValue(slot, pe::CurrentTeb()));
    EXPECT_EQ(FsWord(0xE10 + 4 * slot), teb);  // TEB.TlsSlots
    EXPECT_TRUE(standin::TlsFree(slot));
}

TEST(PeImageFile, RefusesWhatTheReaderAcceptsButThisHostCannotMap) {
    // Pe32Writer's optional header starts at 0x98.
    constexpr std::size_t SectionAlignmentAt = 0x98 + 32, HeadersSizeAt = 0x98 + 60;
    struct Case {
        std::string name;
        std::function<void(Pe32Writer&)> change;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        // `change` edits the writer before it serializes the DLL; `damage` patches the serialized
        // bytes for defects the writer cannot express.
        std::string refusal;  // empty: loaded
    };
    // 0x102 is executable-image plus 32-bit-machine, without the DLL flag 0x2000. 0x401000 is not
    // a multiple of 64 KiB. 0x1100 is not on a page boundary. An RVA of 0 puts the section over
    // the headers.
    const Case cases[] = {
        {"a DLL as this host maps one", {}, {}, ""},
        {"for x86_64",
         [](Pe32Writer& dll) { dll.machine = 0x8664; },
         {},
         "not a PE32 i386 DLL: machine 0x8664"},
        {"a program",
         [](Pe32Writer& dll) { dll.library = false; },
         {},
         "not a PE32 i386 DLL: characteristics 0x102"},
        {"PE32+",
         [](Pe32Writer& dll) { dll.wide = true; },
         {},
         "not a PE32 i386 DLL: not a PE32 optional header"},
        {"directories stated past the optional header",
         [](Pe32Writer& dll) { dll.directorySlots = 9; },
         {},
         "the optional header is too short for its data directories"},
        {"file alignment for sections",
         {},
         [](std::vector<std::uint8_t>& bytes) { Put32(bytes, SectionAlignmentAt, 0x200); },
         "section alignment 0x200 is not the page size this host maps by"},
        {"base off 64 KiB",
         [](Pe32Writer& dll) { dll.imageBase = 0x00401000; },
         {},
         "inconsistent optional header: base 0x401000"},
        {"headers past the file's end",
         {},
         [](std::vector<std::uint8_t>& bytes) { Put32(bytes, HeadersSizeAt, 0x10000); },
         "the file is truncated: it ends inside its headers"},
        {"a section off a page",
         [](Pe32Writer& dll) { dll.sections[0].rva = 0x1100; },
         {},
         "section .text lies outside the image"},
        {"a section over the headers",
         [](Pe32Writer& dll) { dll.sections[0].rva = 0; },
         {},
         "section .text lies outside the image"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pe32Writer dll;
        // Every case is built as a DLL unless its `change` clears the flag.
        dll.library = true;
        if (c.change) {
            c.change(dll);
        }
        std::vector<std::uint8_t> bytes = dll.bytes();
        if (c.damage) {
            c.damage(bytes);
        }
        try {
            const pe::ImageFile file = pe::ParseImageFile(bytes);
            // Parsing that succeeds where a refusal was expected fails here with "loaded".
            EXPECT_EQ(c.refusal, "") << "loaded";
            EXPECT_EQ(file.headers.sections.size(), dll.sections.size());
        } catch (const pe::ImageRefused& refusal) {
            EXPECT_NE(c.refusal, "") << refusal.what();
            // Only the expected message's length is compared, so the refusal may carry more detail
            // after it.
            EXPECT_EQ(std::string(refusal.what()).substr(0, c.refusal.size()), c.refusal);
        }
    }
}

// A program is no DLL and a DLL no program: each is loaded only as what it is.
TEST(PeImageFile, TakesAProgramOrADllOnlyAsWhatItIs) {
    // Each kind is parsed once as what it is, which must load, and once as the other kind, which
    // must be refused by its characteristics. A DLL reports 0x2102 and a program 0x102.
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "a DLL" : "a program");
        Pe32Writer image;
        image.library = library;
        const std::vector<std::uint8_t> bytes = image.bytes();
        const pe::ImageKind is = library ? pe::ImageKind::Library : pe::ImageKind::Program;
        const pe::ImageKind isNot = library ? pe::ImageKind::Program : pe::ImageKind::Library;
        EXPECT_NO_THROW(pe::ParseImageFile(bytes, is));
        try {
            pe::ParseImageFile(bytes, isNot);
            ADD_FAILURE() << "loaded as what it is not";
        } catch (const pe::ImageRefused& refusal) {
            EXPECT_EQ(std::string(refusal.what()),
                      std::string(library ? "not a PE32 i386 program" : "not a PE32 i386 DLL") +
                          ": characteristics " + (library ? "0x2102" : "0x102"));
        }
    }
}

// The DLL name matches in any case, but the function name must match exactly ("virtualprotect" is
// unknown). A function is known only under its own DLL, so KERNEL32's "malloc" is unknown.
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
        {"KERNEL32.dll", "ResumeThread", nullptr, true},
        {"msvcrt.dll", "_iob", static_cast<void*>(standin::standin_iob), true},
        {"KERNEL32.dll", "WriteConsoleW", reinterpret_cast<void*>(&standin::WriteConsoleW), true},
        {"msvcrt.dll", "signal", nullptr, true},
        {"KERNEL32.dll", "malloc", nullptr, false},
        {"msvcrt.dll", "VirtualProtect", nullptr, false},
        {"KERNEL32.dll", "virtualprotect", nullptr, false},
        {"USER32.dll", "MessageBoxA", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dll) + "!" + c.name);
        const auto address = pe::ImportAddress(c.dll, c.name);
        // ASSERT stops the case before `*address` would be read from an empty result.
        ASSERT_EQ(address.has_value(), c.known);
        // Entries without a given address are checked only for being known and non-null.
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
    const auto resume = reinterpret_cast<Routine>(pe::StoppingRoutine("KERNEL32.dll!ResumeThread"));
    // The anchored pattern requires stderr to hold exactly this one line, and the exit code to be
    // 1.
    EXPECT_EXIT(
        resume(), ::testing::ExitedWithCode(1),
        "^pe host: the DLL called KERNEL32.dll!ResumeThread, which the PE host does not model\n$");
    // Each import its own routine, so that the message names the right one.
    EXPECT_NE(pe::StoppingRoutine("msvcrt.dll!abort"), reinterpret_cast<void*>(resume));
    // The second routine's message must name abort, which shows it is not the first routine
    // reused.
    const auto abort = reinterpret_cast<Routine>(pe::StoppingRoutine("msvcrt.dll!abort"));
    EXPECT_EXIT(abort(), ::testing::ExitedWithCode(1), "called msvcrt.dll!abort,");
}

TEST(PeUnmodelledImportsDeathTest, UsingAVariableStopsTheRunNamingIt) {
    // volatile keeps the read of `iob[8]` from being dropped. A read 32 bytes into the variable,
    // not only at its start, must stop the run.
    auto* const iob = static_cast<volatile int*>(pe::StoppingVariable("msvcrt.dll!_iob"));
    EXPECT_EXIT(static_cast<void>(iob[8]), ::testing::ExitedWithCode(1),
                "^pe host: the DLL used msvcrt.dll!_iob, which the PE host does not model\n$");
}

// Windows refuses a plain path whose full path passes MAX_PATH (260 UTF-16 units with the zero):
// to the file functions (ERROR_PATH_NOT_FOUND, as Windows fails it) however it is written, and
// to the current folder, which holds a separator at its end as well
// (ERROR_FILENAME_EXCED_RANGE); the "\\?\" form of the same full path is taken.
class PeLongPaths : public ScratchFolderTest {
protected:
    void SetUp() override {
        // Entering a Windows thread gives the file functions a TEB to record their last error in.
        ScratchFolderTest::SetUp();
        pe::EnterWindowsThread();
        current.resize(4096);
        // GetCurrentDirectoryW returns the folder's length without the terminating zero, so
        // `current` is trimmed to exactly the folder.
        current.resize(standin::GetCurrentDirectoryW(4096, current.data()));
    }

    // A name in the current folder whose full path is `length` units long.
    std::u16string NameWithFullPath(std::size_t length) const {
        // The 1 is the separator between folder and name. For example, a 40-unit folder and a
        // length of 259 give 218 'x' units, so folder + "\" + name is 259 units.
        return std::u16string(length - current.size() - 1, u'x');
    }

    std::u16string current;
};

TEST_F(PeLongPaths, APlainFilePathPastMaxPathIsRefusedItsLiteralFormTaken) {
    // 259 units plus the zero make 260 and fit within MAX_PATH; 260 units do not.
    for (const std::size_t length : {259u, 260u}) {
        const std::u16string name = NameWithFullPath(length);
        // The name is all 'x', so copying it unit by unit into a narrow string keeps it exact.
        writeFile(std::string(name.begin(), name.end()), "abc");
        const bool taken = length < win::MAX_PATH;
        struct Form {
            const char* how;
            std::u16string path;
            bool taken;
        } forms[] = {
            {"relative", name, taken},
            {"full", current + u"\\" + name, taken},
            {"literal", u"\\\\?\\" + current + u"\\" + name, true},
        };
        for (const Form& form : forms) {
            SCOPED_TRACE(std::to_string(length) + " units, " + form.how);
            // Clearing the last error first means a refusal must set ERROR_PATH_NOT_FOUND itself,
            // rather than pass on an earlier call's code.
            standin::SetLastError(0);
            const win::DWORD attributes = standin::GetFileAttributesW(form.path.c_str());
            EXPECT_EQ(attributes != win::INVALID_FILE_ATTRIBUTES, form.taken);
            const win::HANDLE file = standin::CreateFileW(
                form.path.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
            EXPECT_EQ(file != win::INVALID_HANDLE_VALUE, form.taken);
            if (form.taken) {
                EXPECT_TRUE(standin::CloseHandle(file));
            } else {
                EXPECT_EQ(standin::GetLastError(), win::ERROR_PATH_NOT_FOUND);
            }
        }
        // The ANSI entry point must keep the same limit for the same relative name.
        const std::string narrow(name.begin(), name.end());
        const win::HANDLE file =
            standin::CreateFileA(narrow.c_str(), win::GENERIC_READ, win::FILE_SHARE_READ, nullptr,
                                 win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file != win::INVALID_HANDLE_VALUE, taken) << length;
        if (taken) {
            EXPECT_TRUE(standin::CloseHandle(file));
        }
    }
}

TEST_F(PeLongPaths, AFolderPastTheLimitIsNeitherListedByItsPlainPathNorEntered) {
    // The listing's pattern ("\\*") and the current folder's separator count towards the limit.
    for (const std::size_t length : {257u, 258u, 259u}) {
        SCOPED_TRACE(std::to_string(length) + " units");
        const std::u16string name = NameWithFullPath(length);
        std::filesystem::create_directory(std::string(name.begin(), name.end()));
        win::WIN32_FIND_DATAW entry{};
        for (const std::u16string& pattern :
             {name + u"\\*", u"\\\\?\\" + current + u"\\" + name + u"\\*"}) {
            const bool literal = pattern.starts_with(u"\\\\?\\");
            standin::SetLastError(0);
            const win::HANDLE listing = standin::FindFirstFileW(pattern.c_str(), &entry);
            EXPECT_EQ(listing != win::INVALID_HANDLE_VALUE, literal || length + 2 < win::MAX_PATH)
                << (literal ? "literal" : "plain");
            if (listing != win::INVALID_HANDLE_VALUE) {
                EXPECT_TRUE(standin::FindClose(listing));
            } else {
                EXPECT_EQ(standin::GetLastError(), win::ERROR_PATH_NOT_FOUND);
            }
        }
        standin::SetLastError(0);
        const bool entered = standin::SetCurrentDirectoryW(name.c_str());
        EXPECT_EQ(entered, length + 1 < win::MAX_PATH);
        if (entered) {
            // Going back to the original folder keeps `current`, and the names NameWithFullPath
            // builds from it, true for the next length.
            EXPECT_TRUE(standin::SetCurrentDirectoryW(current.c_str()));
        } else {
            EXPECT_EQ(standin::GetLastError(), win::ERROR_FILENAME_EXCED_RANGE);
        }
    }
}

}  // namespace
