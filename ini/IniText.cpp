/*
 * Byte-level string helpers for trimming, folding keys and replacing substrings, all in place.
 */
#include "ini/IniText.h"

void trim(std::string& text) {
    auto end = text.size();
    // Scanning the end first lets the start scan stop at the new end, so all-whitespace text
    // becomes empty.
    while (end > 0 && isIniSpace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    std::string::size_type begin = 0;
    while (begin < end && isIniSpace(static_cast<unsigned char>(text[begin]))) {
        ++begin;
    }
    text.erase(end);
    text.erase(0, begin);
}

void foldKey(std::string& name) {
    trim(name);
    for (char& byte : name) {
        if (byte >= 'A' && byte <= 'Z') {
            byte = static_cast<char>(byte + ('a' - 'A'));
        }
    }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return;
    }
    // Restarting after `to` keeps replacements from being rescanned.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}
