// A PNG strip's filtered rows coded byte by byte, every byte a literal of a
// Huffman code made for the rows at hand, no matches searched (zlib's
// Z_HUFFMAN_ONLY). On grain (a photograph's noise, a 3D scene's textures)
// the filtered bytes gather near zero while repeats are short and far: the
// matches a compressor finds there cost about as many bits as they save, so
// this gives a file as small as libpng's (which drops such matches) or
// smaller, in well under half the time of a search for them.
#include "capture/PngStrips.h"

#include <zlib.h>

size_t huffmanOnlyDeflate(const uint8_t* data, size_t size, uint8_t* out, size_t room, bool last) {
    return zlibStripDeflate(data, size, out, room, last, Z_DEFAULT_COMPRESSION, Z_HUFFMAN_ONLY);
}

size_t zlibStripDeflate(const uint8_t* data, size_t size, uint8_t* out, size_t room, bool last, int level,
                        int strategy) {
    z_stream z{};
    // The largest memory level: blocks of 32 Ki symbols, so that the codes'
    // descriptions at each block's start cost a few bytes in ten thousand.
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = out;
    z.avail_out = uInt(room);
    const int end = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = (last ? end == Z_STREAM_END : end == Z_OK) && z.avail_in == 0 && z.avail_out > 0;
    const size_t length = size_t(z.total_out);
    deflateEnd(&z);
    return ok ? length : 0;
}
