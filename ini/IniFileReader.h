#pragma once

#include <string>

#include "ini/IniSelection.h"
#include "ini/IniTable.h"
#include "platform/read_only_file.h"

// Reads one INI file into a document, once. The file is opened when the reader is built, in a
// mode that denies nothing to other processes, and closed by the read, before any parsing.
// A read takes the file's size in memory, and beyond that only what the document keeps.
class IniFileReader {
public:
    explicit IniFileReader(const std::string& name);

    // Applies the file's lines, or those of them in `selection`, on top of what `document`
    // already holds: sections read again are reopened and repeated keys take the newer value.
    // Returns true once the whole file is applied, including for an empty file. Returns false
    // when the file could not be opened or sized (a missing name, a directory, a device, an
    // earlier readInto on this reader), or its text could not be held in memory: `document` is
    // then untouched. Should memory run out while lines are being applied, the result is false
    // too, and `document` holds part of the file.
    bool readInto(IniDocument& document, IniSelection selection = {});

private:
    platform::read_only_file stream;
};
