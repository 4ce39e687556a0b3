#if defined(_WIN32)

#include <windows.h>

#include <algorithm>

#include "platform/read_only_file.h"

namespace platform {

namespace {

HANDLE to_handle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// The C runtime's own open shares reading and writing but not deletion, which would stop an
// editor from saving the file by replacing it while we hold it; CreateFileA can share all three.
read_only_file::read_only_file(const std::string& name)
    : handle(reinterpret_cast<std::intptr_t>(::CreateFileA(
          name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))) {}

read_only_file::~read_only_file() {
    close();
}

bool read_only_file::is_open() const {
    return to_handle(handle) != INVALID_HANDLE_VALUE;
}

std::optional<std::uint64_t> read_only_file::size() const {
    LARGE_INTEGER bytes{};
    if (!is_open() || ::GetFileType(to_handle(handle)) != FILE_TYPE_DISK ||
        !::GetFileSizeEx(to_handle(handle), &bytes)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(bytes.QuadPart);
}

std::size_t read_only_file::read_at(std::uint64_t offset, char* buffer, std::size_t count) {
    std::size_t done = 0;
    while (is_open() && done < count) {
        const std::uint64_t at = offset + done;
        OVERLAPPED position{};
        position.Offset = static_cast<DWORD>(at);
        position.OffsetHigh = static_cast<DWORD>(at >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count - done, 1u << 30));
        DWORD got = 0;
        if (!::ReadFile(to_handle(handle), buffer + done, want, &got, &position) || got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

void read_only_file::close() {
    if (is_open()) {
        ::CloseHandle(to_handle(handle));
        handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
}

}  // namespace platform

#endif
