// The process's local atom table: string atoms, each with a count of the adds it has had less
// the deletes, names matched without regard to letter case.
//
// Left out: integer atoms (a name given as a number, or written "#123"), names that are empty,
// longer than 255 characters or outside ASCII, a table that runs full, and the atom functions
// a DLL of this kind does not import (GetAtomNameA, InitAtomTable, the global table): each
// stops the run.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "pe/run_stop.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"

namespace standin {

namespace {

constexpr std::size_t LongestName = 255;

struct Atom {
    std::string folded;
    long references;
};

std::mutex guard;
std::map<ATOM, Atom> table;

// The name as the table compares it; anything the stand-ins do not model stops the run.
std::string Folded(LPCSTR name, const char* function) {
    const std::string called = std::string(function) + " of ";
    if (reinterpret_cast<std::uintptr_t>(name) < MAXINTATOM) {
        pe::StopRun(called + "an integer atom is not modelled");
    }
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > LongestName || name[0] == '#') {
        pe::StopRun(called + "\"" + name + "\" is not modelled");
    }
    std::string folded(name, length);
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            pe::StopRun(called + "a name outside ASCII is not modelled");
        }
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return folded;
}

std::map<ATOM, Atom>::iterator Named(const std::string& folded) {
    return std::find_if(table.begin(), table.end(),
                        [&folded](const auto& entry) { return entry.second.folded == folded; });
}

}  // namespace

ATOM VELMORANT_STAND_IN AddAtomA(LPCSTR name) {
    const std::string folded = Folded(name, "AddAtomA");
    const std::lock_guard lock(guard);
    if (const auto found = Named(folded); found != table.end()) {
        ++found->second.references;
        return found->first;
    }
    // The lowest string atom free.
    ATOM atom = MAXINTATOM;
    for (const auto& entry : table) {
        if (entry.first != atom) {
            break;
        }
        if (atom == 0xFFFF) {
            pe::StopRun("AddAtomA with every string atom taken is not modelled");
        }
        ++atom;
    }
    table.emplace(atom, Atom{folded, 1});
    return atom;
}

ATOM VELMORANT_STAND_IN FindAtomA(LPCSTR name) {
    const std::string folded = Folded(name, "FindAtomA");
    const std::lock_guard lock(guard);
    if (const auto found = Named(folded); found != table.end()) {
        return found->first;
    }
    pe::LastErrorValue() = ERROR_FILE_NOT_FOUND;
    return 0;
}

ATOM VELMORANT_STAND_IN DeleteAtom(ATOM atom) {
    if (atom < MAXINTATOM) {
        pe::StopRun("DeleteAtom of an integer atom is not modelled");
    }
    const std::lock_guard lock(guard);
    const auto found = table.find(atom);
    if (found == table.end()) {
        pe::LastErrorValue() = ERROR_INVALID_HANDLE;
        return atom;
    }
    if (--found->second.references == 0) {
        table.erase(found);
    }
    return 0;
}

std::size_t AtomsInUse() {
    const std::lock_guard lock(guard);
    return table.size();
}

}  // namespace standin
