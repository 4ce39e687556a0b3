#pragma once

#include <cstddef>
#include <string>

#include "ini/ini_selection.h"
#include "ini/ini_table.h"
#include "platform/read_only_file.h"

namespace ini {

// Applies the lines of `text`, or those of them in `selection`, on top of what `document`
// already holds: sections read again are reopened and repeated keys take the newer value. The
// text is worked on in place (its carriage returns and NUL bytes are squeezed out), so that it
// costs no memory beyond its own. Returns true once the whole text is applied. Should memory
// run out while lines are being applied, returns false, and `document` holds part of the text.
[[nodiscard]] bool readIniText(char* text, std::size_t size, IniDocument& document,
                               IniSelection selection = {});

// Reads one INI file into a document, once, as readIniText reads its text. The file is opened when
// the reader is built, in a mode that denies nothing to other processes, and closed by the read,
// before any parsing. A read takes the file's size in memory, and beyond that only what the
// document keeps.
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
    [[nodiscard]] bool readInto(IniDocument& document, IniSelection selection = {});

private:
    platform::read_only_file stream;
};

}  // namespace ini
