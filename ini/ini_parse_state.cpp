/*
 * Classifies each line in place; headers choose or insert the current section, and key lines store
 * into it when selected.
 */
#include "ini/ini_parse_state.h"

#include <string>
#include <utility>

#include "ini/ini_line.h"

namespace ini {

IniParseState::IniParseState(IniDocument& document, IniSelection selection)
    : document(document), selection(std::move(selection)) {}

void IniParseState::apply(std::string_view line) {
    const IniLineParts parts = classifyLine(line);
    switch (parts.kind) {
        case IniLineKind::Section:
            // A header outside the selection clears the pointer, so the keys under it are skipped.
            current =
                selection.keepsSection(parts.name) ? &document[std::string(parts.name)] : nullptr;
            break;
        case IniLineKind::KeyValue:
            if (current != nullptr) {
                // Unescaped before the check, so selection names are matched against a literal
                // '='.
                std::string key = unescapeKey(parts.name);
                if (selection.keepsKey(key)) {
                    (*current)[std::move(key)].assign(parts.value);
                }
            }
            break;
        case IniLineKind::Blank:
        case IniLineKind::Comment:
        case IniLineKind::Unrecognised:
            break;
    }
}

}  // namespace ini
