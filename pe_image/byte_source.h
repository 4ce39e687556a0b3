#pragma once

#include <cstdint>
#include <span>

namespace pe {

// Bytes read at any offset of something that may be large, short or hostile: nothing is read
// beyond what a request asks for.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `bytes` from `offset`; false when the source cannot give all of them.
    virtual bool read(std::uint64_t offset, std::span<std::uint8_t> bytes) const = 0;
};

}  // namespace pe
