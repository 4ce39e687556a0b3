#include "checker/running_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "checker/system_services.h"
#include "checker/test_processes.h"
#include "support/scratch_folder.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>
#endif

namespace fs = std::filesystem;

namespace checker {
namespace {

fs::path PathOf(const std::string& checkerText) {
    return fs::path(std::u8string(checkerText.begin(), checkerText.end()));
}

const RunningProcess* Listed(const std::vector<RunningProcess>& processes, std::uint32_t id) {
    const auto found =
        std::find_if(processes.begin(), processes.end(),
                     [&](const RunningProcess& process) { return process.id == id; });
    return found == processes.end() ? nullptr : &*found;
}

// What every program file starts with on this system.
#if defined(_WIN32)
const std::string ProgramMagic = "MZ";
#else
const std::string ProgramMagic =
    "\x7F"
    "ELF";
#endif

// The memory and mappings of a program that runs under a user-mode emulator are the
// emulator's, at addresses of its own.
#if defined(VELMORANT_USER_MODE_EMULATION)
constexpr bool UnderUserModeEmulation = true;
#else
constexpr bool UnderUserModeEmulation = false;
#endif

TEST(RunningProcessesTest, ThisProgramIsListedWithItsFullPath) {
    const std::vector<RunningProcess> processes = RunningProcesses();
    const RunningProcess* self = Listed(processes, ThisProcessId());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(FullPath(self->program), self->program);
    EXPECT_TRUE(fs::equivalent(PathOf(self->program), ThisProgram())) << self->program;
    EXPECT_EQ(self->name, FileNameOf(self->program));
}

// Bytes of this process, which it can read as any other, at addresses it knows.
TEST(ProcessViewTest, ReadsExactlyTheBytesAtAnAddress) {
    if (UnderUserModeEmulation) {
        GTEST_SKIP() << "this program's addresses are not those of the process the system runs";
    }
    static const std::array<unsigned char, 9> known = {0x00, 0x11, 0x7F, 0x80, 0xC3,
                                                       0xE8, 0xFF, 'M',  'Z'};
    const ProcessView self(ThisProcessId());
    ASSERT_EQ(self.access(), ProcessView::Access::Readable);
    std::array<unsigned char, known.size()> copy{};
    ASSERT_TRUE(
        self.read(reinterpret_cast<std::uintptr_t>(known.data()), copy.data(), copy.size()));
    EXPECT_EQ(copy, known);
    unsigned char middle = 0;
    ASSERT_TRUE(self.read(reinterpret_cast<std::uintptr_t>(&known[4]), &middle, 1));
    EXPECT_EQ(middle, 0xC3);
}

class RunningGameTest : public ScratchFolderTest {};

// A program started for the test, in a folder of a name in several scripts, seen from outside
// while it runs and after it has ended.
TEST_F(RunningGameTest, AChildIsListedReadAndGoneOnceItEnds) {
    if (UnderUserModeEmulation) {
        GTEST_SKIP() << "the child is 64-bit, beyond what this 32-bit program can address";
    }
    const fs::path gameFolder = folder / u8"The G\u00E4me \u0418\u0433\u0440\u0430";
    fs::create_directory(gameFolder);
    WaitingChild child(gameFolder);
    const std::uint32_t id = child.id();
    ASSERT_NE(id, 0u);

    const std::vector<RunningProcess> processes = RunningProcesses();
    const RunningProcess* listed = Listed(processes, id);
    ASSERT_NE(listed, nullptr);
    EXPECT_TRUE(fs::equivalent(PathOf(listed->program), child.program())) << listed->program;
    EXPECT_EQ(listed->name, FileNameOf(listed->program));

    const ProcessView view(id);
    ASSERT_EQ(view.access(), ProcessView::Access::Readable);
    const std::vector<LoadedModule> modules = view.modules();
    ASSERT_GT(modules.size(), 1u) << "its program and at least one system library";
    EXPECT_TRUE(fs::equivalent(PathOf(modules[0].path), child.program())) << modules[0].path;
    std::vector<std::string> paths;
    for (const LoadedModule& module : modules) {
        SCOPED_TRACE(module.path);
        EXPECT_EQ(FullPath(module.path), module.path);
        EXPECT_GT(module.size, 0u);
        paths.push_back(module.path);
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(std::adjacent_find(paths.begin(), paths.end()), paths.end())
        << "each file is one module, however many parts of it are mapped";

    std::string start(ProgramMagic.size(), '\0');
    ASSERT_TRUE(view.read(modules[0].base, start.data(), start.size()));
    EXPECT_EQ(start, ProgramMagic);
    // The first page is never mapped.
    char unmapped = 0;
    EXPECT_FALSE(view.read(0, &unmapped, 1));

    const std::optional<std::string> current = view.currentFolder();
    ASSERT_TRUE(current.has_value());
    EXPECT_TRUE(fs::equivalent(PathOf(*current), gameFolder)) << *current;
    EXPECT_EQ(FullPath(*current), *current);

    ASSERT_TRUE(child.end());
    EXPECT_EQ(view.access(), ProcessView::Access::Gone) << "a view opened while it ran";
    const ProcessView after(id);
    EXPECT_EQ(after.access(), ProcessView::Access::Gone) << "a view opened after it ended";
    EXPECT_TRUE(after.modules().empty());
    EXPECT_FALSE(after.read(modules[0].base, start.data(), start.size()));
    EXPECT_FALSE(after.currentFolder().has_value());
    EXPECT_EQ(Listed(RunningProcesses(), id), nullptr);
}

#if !defined(_WIN32)

// Root's process, looked at by a process that has become another user: it runs, but is not
// that user's to read.
TEST(ProcessViewTest, AnotherUsersProcessIsDenied) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can become another user";
    }
    const pid_t root = ::getpid();
    const std::string rootName = ThisProgram().filename().string();
    const pid_t looker = ::fork();
    ASSERT_GE(looker, 0);
    if (looker == 0) {
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(10);
        }
        const ProcessView view(static_cast<std::uint32_t>(root));
        char byte = 0;
        const bool denied = view.access() == ProcessView::Access::Denied &&
                            view.modules().empty() && !view.read(0x10000, &byte, 1) &&
                            !view.currentFolder().has_value();
        // The system keeps the path of another user's program to itself, but not its name,
        // which tells the checker that it may be the game.
        const std::vector<RunningProcess> processes = RunningProcesses();
        const RunningProcess* listed = Listed(processes, static_cast<std::uint32_t>(root));
        // Under user-mode emulation the system runs the emulator, whose name it tells.
        if (listed == nullptr || !listed->program.empty() ||
            (!UnderUserModeEmulation && listed->name != rootName)) {
            ::_exit(20);
        }
        ::_exit(denied ? 0 : 1 + static_cast<int>(view.access()));
    }
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(looker, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(looker, SIGKILL);
            ::waitpid(looker, &status, 0);
            FAIL() << "the looking process did not end";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: could not become nobody; 20: root's program not listed by name alone; 1 + the "
           "access it saw";
}

#endif

}  // namespace
}  // namespace checker
