#if !defined(_WIN32)

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/mappings_posix.h"
#include "platform/memory.h"

namespace platform {

namespace {

constexpr int everything = PROT_READ | PROT_WRITE | PROT_EXEC;

// Pages that shared one protection before a lift.
struct saved_pages {
    std::uintptr_t start;
    std::size_t length;
    int protection;
};

struct lifted_range {
    std::uintptr_t start;
    std::size_t length;
    std::vector<saved_pages> pages;
};

// The lifts not yet restored, by the key handed out as `previous`. Holding the lock through a
// whole lift keeps a concurrent one from reading pages mid-change as their old protection.
struct lift_ledger {
    std::mutex lock;
    std::unordered_map<protection, lifted_range> open;
    protection next_key = 0;
};

// What a lift that changed nothing hands out; the ledger never holds it, so putting it back
// does nothing.
constexpr protection nothing_changed = std::numeric_limits<protection>::max();

lift_ledger& ledger() {
    static lift_ledger instance;
    return instance;
}

// What the list says of the pages of a lift.
struct listed_pages {
    bool read = false;  // every byte of the range mapped, and the list read
    std::vector<posix::mapping> covering;
    bool complete = true;  // false when memory ran out for `covering`
    // Whether every page already allows everything (nothing to lift, nothing to note).
    bool everything = true;
};

listed_pages pages_listed(std::uint64_t first, std::uint64_t end) {
    listed_pages listed;
    listed.read = posix::for_each_mapping_covering(first, end, [&](const posix::mapping& next) {
        listed.everything = listed.everything && next.protection == everything;
        try {
            listed.covering.push_back(next);
        } catch (const std::bad_alloc&) {
            listed.complete = false;
        }
    });
    return listed;
}

// qemu-i386 7.2 maps guest code without execute permission on the host, so code pages merge
// with their read-only neighbours into one host mapping, and its emulated list gives every
// page of such a mapping the first page's flags. The page holding this very function is
// executable: when the list says otherwise, only the first page of each listed mapping has a
// trustworthy execute flag. The kernel's own list is always exact.
bool lists_every_executable_page() {
    const auto here = reinterpret_cast<std::uintptr_t>(&lists_every_executable_page);
    bool executable = true;
    static_cast<void>(posix::for_each_mapping_covering(
        here, here + 1, [&executable](const posix::mapping& holding) {
            executable = (holding.protection & PROT_EXEC) != 0;
        }));
    return executable;
}

// Whether the list's execute flag matters for a mapping: for pages that can be read but are
// listed without it.
bool execute_flag_doubtful(const posix::mapping& mapping) {
    return (mapping.protection & PROT_READ) != 0 && (mapping.protection & PROT_EXEC) == 0;
}

// What each page of [first, end) has now, as runs of pages with one protection.
std::vector<saved_pages> protections_now(const std::vector<posix::mapping>& covering,
                                         bool execute_listed, std::uintptr_t first,
                                         std::uintptr_t end, std::uintptr_t page) {
    std::vector<saved_pages> runs;
    for (const posix::mapping& mapping : covering) {
        const auto from =
            static_cast<std::uintptr_t>(std::max<std::uint64_t>(mapping.start, first));
        const auto to = static_cast<std::uintptr_t>(std::min<std::uint64_t>(mapping.end, end));
        const int listed = mapping.protection;
        if (execute_listed || !execute_flag_doubtful(mapping)) {
            runs.push_back({from, to - from, listed});
            continue;
        }
        // A page whose execute flag the list cannot tell keeps it: taking it from code that ran
        // before the lift would make that code fault afterwards.
        const std::uintptr_t known_end = mapping.start == from ? from + page : from;
        if (known_end > from) {
            runs.push_back({from, known_end - from, listed});
        }
        if (to > known_end) {
            runs.push_back({known_end, to - known_end, listed | PROT_EXEC});
        }
    }
    return runs;
}

// Pages that allowed everything before the lift were left as they were and need nothing.
void put_back(const std::vector<saved_pages>& runs) {
    for (const saved_pages& run : runs) {
        if (run.protection != everything) {
            ::mprotect(reinterpret_cast<void*>(run.start), run.length, run.protection);
        }
    }
}

bool allow_everything(const std::vector<saved_pages>& runs) {
    return std::all_of(runs.begin(), runs.end(),
                       [](const saved_pages& run) { return run.protection == everything; });
}

// Out of memory the pages' protection cannot be noted to be put back: pages that allow
// everything need no change, and any other lift is refused, changing nothing, as when the kernel
// refuses it.
std::optional<protection> lift_without_memory(const listed_pages& listed) {
    if (!listed.everything) {
        return std::nullopt;
    }
    return nothing_changed;
}

}  // namespace

std::optional<protection> lift_protection(std::uintptr_t start, std::size_t length) noexcept {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t top = std::numeric_limits<std::uintptr_t>::max();
    // Nothing is ever mapped in the topmost page, so a range reaching it cannot be lifted.
    if (length == 0 || length - 1 > top - start || start + (length - 1) > top - page) {
        return std::nullopt;
    }
    const std::uintptr_t first = start / page * page;
    const std::uintptr_t end = (start + (length - 1)) / page * page + page;

    lift_ledger& lifts = ledger();
    const std::lock_guard hold(lifts.lock);
    const listed_pages listed = pages_listed(first, end);
    if (!listed.read) {
        return std::nullopt;
    }
    if (!listed.complete) {
        return lift_without_memory(listed);
    }
    std::unordered_map<protection, lifted_range>::iterator entry;
    try {
        const bool execute_listed =
            std::none_of(listed.covering.begin(), listed.covering.end(), execute_flag_doubtful) ||
            lists_every_executable_page();
        auto pages = protections_now(listed.covering, execute_listed, first, end, page);
        // Pages that allow everything already (code that its program writes at run time, say)
        // are left as they are, and nothing is kept to put back.
        if (allow_everything(pages)) {
            return nothing_changed;
        }
        while (lifts.next_key == nothing_changed || lifts.open.contains(lifts.next_key)) {
            ++lifts.next_key;
        }
        entry =
            lifts.open.emplace(lifts.next_key, lifted_range{start, length, std::move(pages)}).first;
    } catch (const std::bad_alloc&) {
        return lift_without_memory(listed);
    }
    const protection key = lifts.next_key++;
    // One call for the whole range; where it fails part way, the pages it did change go back.
    if (::mprotect(reinterpret_cast<void*>(first), end - first, everything) != 0) {
        put_back(entry->second.pages);
        lifts.open.erase(entry);
        return std::nullopt;
    }
    return key;
}

void restore_protection(std::uintptr_t start, std::size_t length, protection previous) noexcept {
    lift_ledger& lifts = ledger();
    const std::lock_guard hold(lifts.lock);
    const auto entry = lifts.open.find(previous);
    // A key from another range is the caller's mistake; acting on it would change pages that
    // nobody lifted.
    if (entry == lifts.open.end() || entry->second.start != start ||
        entry->second.length != length) {
        return;
    }
    put_back(entry->second.pages);
    lifts.open.erase(entry);
}

}  // namespace platform

#endif
