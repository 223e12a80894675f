#pragma once
// A walker over the blocks of a raw deflate stream. A compressor that has no
// flush (libdeflate) makes every stream whole: its last block is marked final
// and ends anywhere in a byte. To join such streams into one, the walker finds
// where that block's header and end lie, decoding each code only to skip it
// (nothing is decompressed), and rewrites the end as zlib's sync flush does.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace DeflateBlockWalker {

// Places in a stream, in bits from the lowest bit of its first byte.
struct FinalBlock {
    size_t headerBit = 0;  // the block's BFINAL bit, the first of its header
    size_t endBit = 0;     // the first bit after its end-of-block code (after its bytes when stored)
};

// Walks the stream from its first block to the block marked final. Empty when
// the bytes are not a deflate stream that ends within them (a reserved block
// type, a code that is over-subscribed or not in its table, a repeat or a
// stored length out of place, a stream cut short).
std::optional<FinalBlock> findFinalBlock(const uint8_t* data, size_t size);

// The most bytes endWithSyncFlush adds.
inline constexpr size_t kSyncFlushRoom = 5;

// Turns a whole stream of `size` bytes, which must be followed by room for
// kSyncFlushRoom more, into the front part of a longer stream: the final
// block is no longer final, and an empty stored block after it brings the
// stream to a byte boundary (00 00 ff ff last, as a sync flush ends). Returns
// the new size; 0, with the bytes unchanged, when the stream is not whole or
// bytes follow its end.
size_t endWithSyncFlush(uint8_t* data, size_t size);

}  // namespace DeflateBlockWalker
