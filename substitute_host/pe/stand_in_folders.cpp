// Folders and paths by wide names, over the Linux file system as drive Z: (windows_paths.h):
// what a file or folder is, a folder's listing, full paths and the current folder. A plain name
// whose full path passes MAX_PATH is refused; a "\\?\" name of any length is looked at and
// listed, as Windows' documentation gives it.
//
// Left out: wildcards other than a last part of "*" (they stop the run), attributes other than
// folder, read-only and archive, times, short names, and the stripping of dots and spaces at the
// end of a name.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pe/handle_table.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"
#include "pe/windows_paths.h"

namespace standin {

namespace {

constexpr DWORD ERROR_DIRECTORY = 267;

DWORD Fail(DWORD code) {
    pe::LastErrorValue() = code;
    return 0;
}

// Why `path` cannot be looked at, as Windows says it: a missing last part is a missing file, a
// missing folder on the way a missing path.
DWORD ErrorFor(const std::string& path, int cause) {
    if (cause == ENOENT) {
        const auto slash = path.rfind('/');
        struct stat folder {};
        const std::string above = slash == 0 ? "/" : path.substr(0, slash);
        return ::stat(above.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)
                   ? ERROR_FILE_NOT_FOUND
                   : ERROR_PATH_NOT_FOUND;
    }
    return cause == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
}

DWORD AttributesOf(const struct stat& status) {
    DWORD attributes = S_ISDIR(status.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    return attributes;
}

// The caller's buffer gets `text` and its zero when it has room: the count without the zero;
// otherwise the room it needs, zero included.
DWORD Hand(const std::u16string& text, DWORD length, LPWSTR buffer) {
    if (buffer == nullptr || length <= text.size()) {
        return static_cast<DWORD>(text.size() + 1);
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
    return static_cast<DWORD>(text.size());
}

void Describe(const FolderEntry& entry, WIN32_FIND_DATAW* found) {
    *found = WIN32_FIND_DATAW{};
    found->dwFileAttributes = entry.folder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    found->nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    found->nFileSizeLow = static_cast<DWORD>(entry.size);
    const std::u16string name = pe::Utf16(entry.name);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), MAX_PATH - 1), found->cFileName);
}

std::optional<Listing> ListingOf(HANDLE handle) {
    const auto object = ObjectOf(handle);
    if (!object || !std::holds_alternative<Listing>(*object)) {
        return std::nullopt;
    }
    return std::get<Listing>(*object);
}

}  // namespace

// Windows' documentation names the length limit of a plain name but not its error; Windows
// fails such a name, to look at or to list, as a path it cannot find: ERROR_PATH_NOT_FOUND.
DWORD VELMORANT_STAND_IN GetFileAttributesW(LPCWSTR name) {
    const std::u16string_view wide = pe::TerminatedWide(name);
    const std::string path = pe::LinuxPathOf(wide);
    struct stat status {};
    if (path.empty() || pe::TooLongAsAPlainName(wide, pe::LongestPlainPath)) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (::stat(path.c_str(), &status) != 0) {
        Fail(ErrorFor(path, errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(status);
}

// Windows lists "." and ".." in every folder but a drive's root, then the entries in an order
// of its own; the order here is the Linux file system's.
HANDLE VELMORANT_STAND_IN FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* found) {
    const std::u16string_view wanted = pe::TerminatedWide(pattern);
    const std::size_t last = wanted.find_last_of(u"\\/");
    const std::u16string_view match =
        last == std::u16string_view::npos ? wanted : wanted.substr(last + 1);
    if (match != u"*") {
        pe::StopRun("FindFirstFileW is modelled only for every entry of a folder (\\*)");
    }
    if (pe::TooLongAsAPlainName(wanted, pe::LongestPlainPath)) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string folder =
        pe::LinuxPathOf(last == std::u16string_view::npos ? u"." : wanted.substr(0, last + 1));
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    auto entries = std::make_shared<std::vector<FolderEntry>>();
    for (const dirent* entry = ::readdir(listing); entry != nullptr; entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (folder == "/" && (name == "." || name == "..")) {
            continue;
        }
        struct stat status {};
        const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
        if (::stat(path.c_str(), &status) != 0) {
            continue;
        }
        entries->push_back(
            {name, S_ISDIR(status.st_mode) != 0,
             S_ISDIR(status.st_mode) ? 0 : static_cast<std::uint64_t>(status.st_size)});
    }
    ::closedir(listing);
    // Windows gives "." and ".." first.
    std::stable_partition(entries->begin(), entries->end(), [](const FolderEntry& entry) {
        return entry.name == "." || entry.name == "..";
    });
    if (entries->empty()) {
        Fail(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::reverse(entries->begin(), entries->end());
    Describe(entries->back(), found);
    entries->pop_back();
    return AddHandle(Listing{entries});
}

BOOL VELMORANT_STAND_IN FindNextFileW(HANDLE handle, WIN32_FIND_DATAW* found) {
    const auto listing = ListingOf(handle);
    if (!listing) {
        return static_cast<BOOL>(Fail(ERROR_INVALID_HANDLE));
    }
    if (listing->left->empty()) {
        return static_cast<BOOL>(Fail(ERROR_NO_MORE_FILES));
    }
    Describe(listing->left->back(), found);
    listing->left->pop_back();
    return TRUE;
}

BOOL VELMORANT_STAND_IN FindClose(HANDLE handle) {
    if (!ListingOf(handle)) {
        return static_cast<BOOL>(Fail(ERROR_INVALID_HANDLE));
    }
    RemoveHandle(handle);
    return TRUE;
}

DWORD VELMORANT_STAND_IN GetFullPathNameW(LPCWSTR name, DWORD length, LPWSTR buffer,
                                          LPWSTR* filePart) {
    const auto full = pe::FullWindowsPath(pe::TerminatedWide(name));
    // An empty name has no full path; Wine says nothing more (the last error stays), and
    // Windows' documentation names no error for it.
    if (!full) {
        return 0;
    }
    const DWORD handed = Hand(*full, length, buffer);
    if (filePart != nullptr && handed < length) {
        // The last part, unless the path ends with a separator.
        const std::size_t last = full->find_last_of(u'\\') + 1;
        *filePart = last < full->size() ? buffer + last : nullptr;
    }
    return handed;
}

DWORD VELMORANT_STAND_IN GetCurrentDirectoryW(DWORD length, LPWSTR buffer) {
    return Hand(pe::CurrentWindowsFolder(), length, buffer);
}

// The current folder is held with a separator at its end, and the whole within MAX_PATH, whatever
// the form of the name: the documentation gives "\\?\" no lift here, so it stops the run. The
// documentation names no error for a longer folder; Windows fails it as a name too long,
// ERROR_FILENAME_EXCED_RANGE.
BOOL VELMORANT_STAND_IN SetCurrentDirectoryW(LPCWSTR name) {
    const std::u16string_view wide = pe::TerminatedWide(name);
    if (wide.starts_with(u"\\\\?\\")) {
        pe::StopRun("SetCurrentDirectoryW is not modelled for a \\\\?\\ name");
    }
    const std::string path = pe::LinuxPathOf(wide);
    struct stat status {};
    if (path.empty()) {
        return static_cast<BOOL>(Fail(ERROR_INVALID_NAME));
    }
    if (const auto full = pe::FullWindowsPath(wide);
        full->size() + (full->back() == u'\\' ? 0 : 1) > pe::LongestPlainPath) {
        return static_cast<BOOL>(Fail(ERROR_FILENAME_EXCED_RANGE));
    }
    if (::stat(path.c_str(), &status) != 0) {
        return static_cast<BOOL>(Fail(ErrorFor(path, errno)));
    }
    if (!S_ISDIR(status.st_mode)) {
        return static_cast<BOOL>(Fail(ERROR_DIRECTORY));
    }
    if (::chdir(path.c_str()) != 0) {
        return static_cast<BOOL>(Fail(ERROR_ACCESS_DENIED));
    }
    return TRUE;
}

}  // namespace standin
