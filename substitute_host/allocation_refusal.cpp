#include "allocation_refusal.h"

#include <atomic>
#include <limits>

namespace refusal {

namespace {

constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

// The scenario sets what is refused from its own thread; the plug-in's code may run on the
// game's other threads too, each of which counts while it runs that code.
thread_local bool counting = false;
std::atomic<std::uint64_t> counted{0};
std::atomic<std::uint64_t> first{Never};  // the first refused, counting from 1
std::atomic<std::uint64_t> last{Never};   // the last refused
std::atomic<std::uint64_t> refused{0};

}  // namespace

void RefuseNth(std::uint64_t n) {
    counted = 0;
    first = n;
    last = n;
}

void RefuseFrom(std::uint64_t n) {
    counted = 0;
    first = n;
    last = Never;
}

void RefuseNone() {
    first = Never;
    last = Never;
}

std::uint64_t Refused() {
    return refused;
}

bool RefuseThisAllocation() {
    if (!counting || first == Never) {
        return false;
    }
    const std::uint64_t count = ++counted;
    const bool refuse = count >= first && count <= last;
    refused += refuse ? 1 : 0;
    return refuse;
}

PluginCode::PluginCode(bool counted) : outer(counting) {
    counting = counted;
}

PluginCode::~PluginCode() {
    counting = outer;
}

}  // namespace refusal
