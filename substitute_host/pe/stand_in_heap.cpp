// msvcrt's heap over the C library's (or pages of its own, see heap_placement.h), each block
// prefixed with its size so that the bytes and blocks in use can be counted. msvcrt's blocks are
// 8-byte aligned; these are 16.
//
// An allocation the scenario refuses (see allocation_refusal.h) answers null, as when memory
// runs out.
//
// Left out: errno on failure, _msize and the other heap functions.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "allocation_refusal.h"
#include "pe/heap_placement.h"
#include "pe/stand_in_counts.h"
#include "pe/stand_ins.h"

namespace standin {

namespace {

constexpr std::size_t Prefix = 16;

std::atomic<std::size_t> bytesInUse{0};
std::atomic<std::size_t> blocksInUse{0};
std::atomic<bool> leaking{false};
std::atomic<std::size_t> frees{0};

std::size_t& SizeOf(void* block) {
    return *reinterpret_cast<std::size_t*>(static_cast<char*>(block) - Prefix);
}

void* Hand(void* raw, std::size_t size) {
    if (raw == nullptr) {
        return nullptr;
    }
    void* const block = static_cast<char*>(raw) + Prefix;
    SizeOf(block) = size;
    bytesInUse += size;
    ++blocksInUse;
    return block;
}

}  // namespace

void PlantLeak() {
    leaking = true;
}

std::size_t HeapBytesInUse() {
    return bytesInUse;
}

std::size_t HeapBlocksInUse() {
    return blocksInUse;
}

void* VELMORANT_CRT_STAND_IN malloc(std::size_t size) {
    if (refusal::RefuseThisAllocation() ||
        size > std::numeric_limits<std::size_t>::max() - Prefix) {
        return nullptr;
    }
    return Hand(TakeHeapBytes(size + Prefix, false), size);
}

void* VELMORANT_CRT_STAND_IN calloc(std::size_t count, std::size_t size) {
    if (refusal::RefuseThisAllocation()) {
        return nullptr;
    }
    if (size != 0 && count > (std::numeric_limits<std::size_t>::max() - Prefix) / size) {
        return nullptr;
    }
    return Hand(TakeHeapBytes(count * size + Prefix, true), count * size);
}

void VELMORANT_CRT_STAND_IN free(void* block) {
    if (block == nullptr || (leaking && ++frees % 100 == 0)) {
        return;
    }
    const std::size_t size = SizeOf(block);
    bytesInUse -= size;
    --blocksInUse;
    GiveHeapBytes(static_cast<char*>(block) - Prefix, size + Prefix);
}

void* VELMORANT_CRT_STAND_IN realloc(void* block, std::size_t size) {
    if (block == nullptr) {
        return malloc(size);
    }
    // msvcrt frees the block for a size of zero and answers null.
    if (size == 0) {
        free(block);
        return nullptr;
    }
    void* const moved = malloc(size);
    if (moved != nullptr) {
        std::memcpy(moved, block, std::min(size, SizeOf(block)));
        free(block);
    }
    return moved;
}

}  // namespace standin
