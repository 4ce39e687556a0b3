#pragma once

#include <filesystem>

// A file the checker cannot open, for as long as the object lives: on Windows held open by
// another program that shares it with no one; elsewhere without read permission, which the
// superuser reads all the same, so the process then runs as another user until the object
// goes.
class UnreadableFile {
public:
    explicit UnreadableFile(const std::filesystem::path& path);
    ~UnreadableFile();
    UnreadableFile(const UnreadableFile&) = delete;
    UnreadableFile& operator=(const UnreadableFile&) = delete;

private:
    std::filesystem::path path;
    void* held = nullptr;  // the holding handle, on Windows
    bool asOther = false;  // elsewhere: whether the process gave up being the superuser
};
