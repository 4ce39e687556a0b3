#if !defined(_WIN32)

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "checker/running_game.h"
#include "checker/system_services.h"

namespace checker {

namespace {

// A descriptor that closes itself.
class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    [[nodiscard]] int get() const { return descriptor_; }

private:
    int descriptor_;
};

Descriptor OpenIn(int folder, const char* name) {
    return Descriptor(::openat(folder, name, O_RDONLY | O_CLOEXEC));
}

// The whole of a /proc file, which tells no size ahead; empty when it cannot be read.
std::string ProcText(int folder, const char* name) {
    const Descriptor file = OpenIn(folder, name);
    std::string text;
    if (file.get() < 0) {
        return text;
    }
    char block[4096];
    for (ssize_t got; (got = ::read(file.get(), block, sizeof block)) > 0;) {
        text.append(block, static_cast<std::size_t>(got));
    }
    return text;
}

// Where a /proc link leads: a process's program or folder; nothing when it is not this user's
// to know or the process has ended.
std::optional<std::string> LinkTarget(int folder, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
        if (length < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// A process that has exited keeps its /proc folder as a zombie until its parent reaps it.
bool StillRuns(int folder) {
    const std::string status = ProcText(folder, "stat");
    // The state follows the program's name in parentheses, which may itself hold any of them.
    const std::size_t nameEnd = status.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= status.size()) {
        return false;
    }
    const char state = status[nameEnd + 2];
    return state != 'Z' && state != 'X';
}

std::uintptr_t HexNumber(std::string_view text) {
    std::uintptr_t number = 0;
    for (const char c : text) {
        const int digit = c >= 'a' ? c - 'a' + 10 : c - '0';
        number = number * 16 + static_cast<std::uintptr_t>(digit);
    }
    return number;
}

// One line of /proc/ID/maps: "start-end perms offset device inode   path".
struct Mapping {
    std::uintptr_t start, end;
    std::string_view path;  // empty for memory no file backs
};

Mapping ParseMapping(std::string_view line) {
    Mapping mapping{};
    const std::size_t dash = line.find('-');
    const std::size_t space = line.find(' ');
    // Addresses wider than this program's own (a 64-bit process seen by a 32-bit checker)
    // cannot be told: such a mapping is passed over.
    constexpr std::size_t digits = 2 * sizeof(std::uintptr_t);
    if (dash > digits || space < dash || space > dash + 1 + digits) {
        return mapping;
    }
    mapping.start = HexNumber(line.substr(0, dash));
    mapping.end = HexNumber(line.substr(dash + 1, space - dash - 1));
    // Only a file's mappings name it from the root; others are empty or "[heap]" and the like.
    const std::size_t path = line.find('/');
    if (path != std::string_view::npos) {
        mapping.path = line.substr(path);
    }
    return mapping;
}

}  // namespace

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir("/proc"), ::closedir);
    if (!listing) {
        return processes;
    }
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view name = entry->d_name;
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            continue;
        }
        const std::string folder = "/proc/" + std::string(name);
        const std::string program = LinkTarget(AT_FDCWD, (folder + "/exe").c_str()).value_or("");
        // Anyone may read the command line, whose first word names the program: asked only of
        // a process whose path the system keeps to itself.
        std::string started = program;
        if (program.empty()) {
            std::getline(std::ifstream(folder + "/cmdline"), started, '\0');
        }
        processes.push_back({static_cast<std::uint32_t>(std::strtoul(entry->d_name, nullptr, 10)),
                             program, FileNameOf(started)});
    }
    return processes;
}

ProcessView::ProcessView(std::uint32_t id) {
    const std::string folder = "/proc/" + std::to_string(id);
    const int opened = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (opened < 0) {
        return;
    }
    handle_ = opened;
    // Reading its memory takes the same right as tracing it: the same user, or root.
    const Descriptor memory = OpenIn(opened, "mem");
    if (memory.get() < 0) {
        opened_ = errno == EACCES || errno == EPERM ? Access::Denied : Access::Gone;
        return;
    }
    opened_ = Access::Readable;
}

ProcessView::~ProcessView() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

ProcessView::Access ProcessView::access() const {
    if (opened_ == Access::Readable && !StillRuns(static_cast<int>(handle_))) {
        return Access::Gone;
    }
    return opened_;
}

std::vector<LoadedModule> ProcessView::modules() const {
    std::vector<LoadedModule> modules;
    if (opened_ != Access::Readable) {
        return modules;
    }
    const std::string maps = ProcText(static_cast<int>(handle_), "maps");
    for (std::size_t start = 0; start < maps.size();) {
        std::size_t end = maps.find('\n', start);
        if (end == std::string::npos) {
            end = maps.size();
        }
        const Mapping mapping = ParseMapping(std::string_view(maps).substr(start, end - start));
        start = end + 1;
        if (mapping.path.empty()) {
            continue;
        }
        const auto known = std::find_if(modules.begin(), modules.end(), [&](const LoadedModule& m) {
            return m.path == mapping.path;
        });
        if (known == modules.end()) {
            modules.push_back(
                {std::string(mapping.path), mapping.start, mapping.end - mapping.start});
            continue;
        }
        const std::uintptr_t base = std::min(known->base, mapping.start);
        const std::uintptr_t last = std::max(known->base + known->size, mapping.end);
        known->base = base;
        known->size = last - base;
    }
    const std::optional<std::string> program = LinkTarget(static_cast<int>(handle_), "exe");
    if (program) {
        std::stable_partition(modules.begin(), modules.end(),
                              [&](const LoadedModule& m) { return m.path == *program; });
    }
    return modules;
}

bool ProcessView::read(std::uintptr_t address, void* into, std::size_t length) const {
    if (opened_ != Access::Readable) {
        return false;
    }
    const Descriptor memory = OpenIn(static_cast<int>(handle_), "mem");
    auto* bytes = static_cast<char*>(into);
    while (length > 0 && memory.get() >= 0) {
        // The file's offsets are the process's addresses.
        const ssize_t got = ::pread(memory.get(), bytes, length, static_cast<off_t>(address));
        if (got <= 0) {
            return false;
        }
        bytes += got;
        address += static_cast<std::uintptr_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return length == 0;
}

std::optional<std::string> ProcessView::currentFolder() const {
    if (opened_ != Access::Readable) {
        return std::nullopt;
    }
    return LinkTarget(static_cast<int>(handle_), "cwd");
}

}  // namespace checker

#endif
