#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ini/IniTable.h"
#include "platform/read_only_file.h"

// Reads one INI file into a document, once. The file is opened when the reader is built, in a
// mode that denies nothing to other processes, and closed by the read, before any parsing.
class IniFileReader {
public:
    explicit IniFileReader(const std::string& name);

    // Applies the file's lines on top of what `document` already holds: sections read again
    // are reopened and repeated keys take the newer value. Returns false, leaving `document`
    // untouched, when the file could not be opened, sized or held in memory (a missing name, a
    // directory, a device, an earlier readInto on this reader); true otherwise, including for
    // an empty file.
    bool readInto(IniDocument& document);

private:
    // The file's lines, or nothing when it cannot be read whole. Closes the file either way.
    std::optional<std::vector<std::string>> readLines();

    bool hasBom = false;
    platform::read_only_file stream;
};
