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

// qemu-i386 7.2 maps guest code without execute permission on the host, so code pages merge
// with their read-only neighbours into one host mapping, and its emulated list gives every
// page of such a mapping the first page's flags. The page holding this very function is
// executable: when the list says otherwise, only the first page of each listed mapping has a
// trustworthy execute flag. The kernel's own answers are always exact.
bool lists_every_executable_page() {
    if (!posix::reading_whole_list_now()) {
        return true;
    }
    const auto here = reinterpret_cast<std::uintptr_t>(&lift_protection);
    const auto holding = posix::mappings_covering_now(here, here + 1);
    return !holding || (holding->front().protection & PROT_EXEC) != 0;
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
        if (execute_listed || (listed & PROT_READ) == 0 || (listed & PROT_EXEC) != 0) {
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

// Out of memory the pages' protection can be neither learnt in full nor noted to be put back:
// pages of one mapping that allows everything need no change, and any other lift is refused,
// changing nothing, as when the kernel refuses it.
std::optional<protection> lift_without_memory(std::uintptr_t first, std::uintptr_t end) {
    const auto sole = posix::sole_mapping_holding(first, end);
    if (!sole || sole->protection != everything) {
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
    const shared_memory_reading reading;
    const auto covering = posix::mappings_covering_now(first, end);
    if (!covering) {
        return lift_without_memory(first, end);
    }
    std::unordered_map<protection, lifted_range>::iterator entry;
    try {
        auto pages = protections_now(*covering, lists_every_executable_page(), first, end, page);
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
        return lift_without_memory(first, end);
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
