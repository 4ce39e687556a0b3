#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ini/ini_text.h"

namespace ini {

// An ordered table of named values. Names are folded (see foldKey) before every store and
// lookup, so "Main", "MAIN" and " main " are one name. Entries keep the order in which their
// names were first inserted and are never removed, so a position never changes; a hash index
// finds a name in constant average time. A table is a plain value: copies share nothing.
template <typename V>
class IniTable {
public:
    using Entry = std::pair<std::string, V>;

    // The value stored under `name`, first appending it with a default value when absent.
    // The reference stays valid until the next insertion into this table.
    V& operator[](std::string name) {
        foldKey(name);
        if (const auto found = index.find(name); found != index.end()) {
            return entries[found->second].second;
        }
        // Append before indexing: if indexing then runs out of memory, no index position
        // ever points past the end of the entries.
        const std::size_t position = entries.size();
        entries.emplace_back(name, V{});
        index.emplace(std::move(name), position);
        return entries[position].second;
    }

    // A copy of the value stored under `name`, or a default value when absent. Never inserts.
    [[nodiscard]] V get(std::string name) const {
        foldKey(name);
        const auto found = index.find(name);
        return found == index.end() ? V{} : entries[found->second].second;
    }

    // Whether a value is stored under `name`.
    [[nodiscard]] bool contains(std::string name) const {
        foldKey(name);
        return index.contains(name);
    }

    // The entries, folded name and value, in order of first insertion.
    std::size_t size() const { return entries.size(); }
    auto begin() const { return entries.cbegin(); }
    auto end() const { return entries.cend(); }

private:
    std::unordered_map<std::string, std::size_t> index;
    std::vector<Entry> entries;
};

// Folded key name -> value text.
using IniSection = IniTable<std::string>;
// Folded section name -> section.
using IniDocument = IniTable<IniSection>;

}  // namespace ini
