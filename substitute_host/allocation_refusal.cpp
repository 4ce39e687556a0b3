#include "allocation_refusal.h"

#include <limits>

namespace refusal {

namespace {

constexpr std::uint64_t Never = std::numeric_limits<std::uint64_t>::max();

// The scenario runs on one thread; the plug-in's code runs only on that thread.
bool counting = false;
std::uint64_t counted = 0;
std::uint64_t first = Never;  // the first refused, counting from 1
std::uint64_t last = Never;   // the last refused
std::uint64_t refused = 0;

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
    ++counted;
    const bool refuse = counted >= first && counted <= last;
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
