/*
 * Applies one classified line to a document, keeping the current section name between calls.
 */
#include "ini/IniParseState.h"

#include <utility>

void IniParseState::apply(IniLineKind kind, ParsedLine& parsed, IniDocument& document) {
    switch (kind) {
        case IniLineKind::Section:
            currentSection = std::move(parsed.first);
            inSection = true;
            // Inserting here makes a header with no keys still appear as an empty section.
            document[currentSection];
            break;
        case IniLineKind::KeyValue:
            if (inSection) {
                document[currentSection][std::move(parsed.first)] = std::move(parsed.second);
            }
            break;
        case IniLineKind::Blank:
        case IniLineKind::Comment:
        case IniLineKind::Unrecognised:
            break;
    }
}
