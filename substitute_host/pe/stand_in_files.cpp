// Files opened for reading, as a DLL reads its settings and the checker what a game's folder
// holds, by narrow names (in the ANSI code page) and wide ones, on drive Z: (windows_paths.h).
//
// A plain name whose full path passes MAX_PATH is refused; a "\\?\" wide name of any length
// opens.
//
// Left out: sharing modes (Linux has no mandatory sharing: every open shares everything),
// writing, creating, any disposition but OPEN_EXISTING, and asynchronous handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pe/code_page.h"
#include "pe/handle_table.h"
#include "pe/run_stop.h"
#include "pe/stand_ins.h"
#include "pe/thread_environment.h"
#include "pe/utf16_text.h"
#include "pe/windows_paths.h"

namespace standin {

namespace {

BOOL Fail(DWORD code) {
    pe::LastErrorValue() = code;
    return FALSE;
}

std::optional<int> DescriptorOf(HANDLE file) {
    const auto object = ObjectOf(file);
    if (!object || !std::holds_alternative<OpenFile>(*object)) {
        return std::nullopt;
    }
    return std::get<OpenFile>(*object).descriptor;
}

bool FolderExists(const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat status {};
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

HANDLE OpenForReading(std::u16string_view name, DWORD access, DWORD disposition, DWORD flags,
                      HANDLE templateFile) {
    if (access != GENERIC_READ || disposition != OPEN_EXISTING || flags != FILE_ATTRIBUTE_NORMAL ||
        templateFile != nullptr) {
        pe::StopRun("CreateFile is modelled only for reading an existing file");
    }
    // The documentation names the limit but no error for it; Windows fails such a name as a
    // path it cannot find, ERROR_PATH_NOT_FOUND.
    if (name.empty() || pe::TooLongAsAPlainName(name, pe::LongestPlainPath)) {
        Fail(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = pe::LinuxPathOf(name);
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        const int cause = errno;
        Fail(cause == ENOENT    ? (FolderExists(path) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND)
             : cause == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                : ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // Without FILE_FLAG_BACKUP_SEMANTICS Windows opens no folder.
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(descriptor);
        Fail(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    return AddHandle(OpenFile{descriptor});
}

}  // namespace

// The narrow name's "\\?\" form lifts no limit (the documentation gives that to the wide
// function alone), and no caller uses it.
HANDLE VELMORANT_STAND_IN CreateFileA(LPCSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*,
                                      DWORD disposition, DWORD flags, HANDLE templateFile) {
    const std::u16string wide = pe::FromAnsi(name);
    if (wide.starts_with(u"\\\\?\\")) {
        pe::StopRun("CreateFileA is not modelled for a \\\\?\\ name");
    }
    return OpenForReading(wide, access, disposition, flags, templateFile);
}

HANDLE VELMORANT_STAND_IN CreateFileW(LPCWSTR name, DWORD access, DWORD, SECURITY_ATTRIBUTES*,
                                      DWORD disposition, DWORD flags, HANDLE templateFile) {
    return OpenForReading(pe::TerminatedWide(name), access, disposition, flags, templateFile);
}

DWORD VELMORANT_STAND_IN GetFileType(HANDLE file) {
    if (const auto object = ObjectOf(file);
        object && (std::holds_alternative<ConsoleInput>(*object) ||
                   std::holds_alternative<ConsoleOutput>(*object))) {
        return FILE_TYPE_CHAR;
    }
    const auto descriptor = DescriptorOf(file);
    struct stat status {};
    if (!descriptor || ::fstat(*descriptor, &status) != 0) {
        Fail(ERROR_INVALID_HANDLE);
        return FILE_TYPE_UNKNOWN;
    }
    if (S_ISREG(status.st_mode)) {
        return FILE_TYPE_DISK;
    }
    if (S_ISCHR(status.st_mode)) {
        return FILE_TYPE_CHAR;
    }
    if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) {
        return FILE_TYPE_PIPE;
    }
    pe::LastErrorValue() = ERROR_SUCCESS;
    return FILE_TYPE_UNKNOWN;
}

BOOL VELMORANT_STAND_IN GetFileSizeEx(HANDLE file, LARGE_INTEGER* size) {
    const auto descriptor = DescriptorOf(file);
    struct stat status {};
    if (!descriptor || ::fstat(*descriptor, &status) != 0) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    size->QuadPart = status.st_size;
    return TRUE;
}

BOOL VELMORANT_STAND_IN ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* done,
                                 OVERLAPPED* overlapped) {
    const auto descriptor = DescriptorOf(file);
    if (done != nullptr) {
        *done = 0;
    }
    if (!descriptor) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (done == nullptr && overlapped == nullptr) {
        pe::StopRun("ReadFile without a count of bytes read is not modelled");
    }
    ssize_t got = 0;
    if (overlapped != nullptr) {
        const off_t offset =
            static_cast<off_t>(std::uint64_t{overlapped->OffsetHigh} << 32 | overlapped->Offset);
        struct stat status {};
        // A synchronous read at an explicit offset at or past the end fails, unlike a read at
        // the file pointer, which succeeds with nothing read.
        if (::fstat(*descriptor, &status) == 0 && offset >= status.st_size && count != 0) {
            return Fail(ERROR_HANDLE_EOF);
        }
        do {
            got = ::pread(*descriptor, buffer, count, offset);
        } while (got < 0 && errno == EINTR);
        // On a synchronous handle the file pointer moves to where the read ended.
        if (got >= 0) {
            ::lseek(*descriptor, offset + got, SEEK_SET);
        }
    } else {
        do {
            got = ::read(*descriptor, buffer, count);
        } while (got < 0 && errno == EINTR);
    }
    if (got < 0) {
        return Fail(ERROR_ACCESS_DENIED);
    }
    if (done != nullptr) {
        *done = static_cast<DWORD>(got);
    }
    return TRUE;
}

}  // namespace standin
