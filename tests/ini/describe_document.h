#pragma once

#include <string>

#include "ini/ini_table.h"

// A document as one line of text, sections and keys in table order: "[s] a=1 b=2 [t] c=3".
inline std::string describe(const ini::IniDocument& document) {
    std::string text;
    for (const auto& [sectionName, section] : document) {
        text += (text.empty() ? "[" : " [") + sectionName + "]";
        for (const auto& [key, value] : section) {
            text += " " + key + "=" + value;
        }
    }
    return text;
}
