// msvcrt's standard streams as a program's C runtime uses them: stdin, stdout and stderr are
// the first three FILEs of _iob, on the host's standard input, output and error, in text mode
// (msvcrt's default): a line feed written goes out as CR LF, and CR LF read comes in as a line
// feed, Ctrl+Z ending the input.
//
// Left out: every other stream and FILE function (they are not imported), buffering (each
// write goes out at once, so fflush has nothing to do), binary mode.
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "pe/run_stop.h"
#include "pe/stand_ins.h"

namespace standin {

namespace {

// msvcrt's FILE on 32-bit x86: eight 4-byte fields; _iob holds 20 of them.
constexpr std::size_t FileSize = 32;
constexpr std::size_t Streams = 20;
constexpr int EndOfFile = -1;
constexpr char CtrlZ = 0x1A;

std::mutex guard;
int pendingInput = EndOfFile - 1;  // a byte read ahead, if any
bool inputEnded = false;

// The host's descriptor for the stream, if it is one of the three.
int DescriptorOf(const void* stream) {
    const auto offset = static_cast<const unsigned char*>(stream) - standin_iob;
    if (offset < 0 || offset > static_cast<std::ptrdiff_t>(2 * FileSize) ||
        offset % FileSize != 0) {
        pe::StopRun("a stream other than stdin, stdout and stderr is not modelled");
    }
    return static_cast<int>(offset / FileSize);
}

int ReadByte() {
    unsigned char byte = 0;
    ssize_t got = 0;
    do {
        got = ::read(STDIN_FILENO, &byte, 1);
    } while (got < 0 && errno == EINTR);
    return got == 1 ? byte : EndOfFile;
}

}  // namespace

alignas(4) unsigned char standin_iob[FileSize * Streams] = {};

std::size_t VELMORANT_CRT_STAND_IN fwrite(const void* data, std::size_t size, std::size_t count,
                                          void* stream) {
    const int descriptor = DescriptorOf(stream);
    if (descriptor == STDIN_FILENO) {
        return 0;
    }
    std::string text;
    const auto* const bytes = static_cast<const char*>(data);
    for (std::size_t at = 0; at < size * count; ++at) {
        if (bytes[at] == '\n') {
            text += '\r';
        }
        text += bytes[at];
    }
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote <= 0) {
            return size == 0 ? 0 : done / size;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return count;
}

int VELMORANT_CRT_STAND_IN fflush(void* stream) {
    if (stream != nullptr) {
        DescriptorOf(stream);
    }
    return 0;
}

int VELMORANT_CRT_STAND_IN getchar() {
    const std::lock_guard lock(guard);
    if (inputEnded) {
        return EndOfFile;
    }
    int byte = pendingInput >= EndOfFile ? pendingInput : ReadByte();
    pendingInput = EndOfFile - 1;
    if (byte == '\r') {
        const int next = ReadByte();
        if (next == '\n') {
            byte = '\n';
        } else {
            pendingInput = next;
        }
    }
    if (byte == EndOfFile || byte == CtrlZ) {
        inputEnded = true;
        return EndOfFile;
    }
    return byte;
}

}  // namespace standin
