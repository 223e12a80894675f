#pragma once
#include <cstddef>
#include <cstdint>

// The row filters of PNG for 8-bit RGB rows (three bytes a pixel), and the
// choice among them that libpng makes by default: the filter whose output has
// the smallest sum of its bytes read as signed magnitudes, the lower filter
// type on a tie. Making the same choice keeps our files as small as libpng's,
// while the filters here run over whole rows in simple loops the compiler
// turns into vector code.
namespace PngRowFilter {

enum Type : uint8_t { None = 0, Sub = 1, Up = 2, Average = 3, Paeth = 4 };
inline constexpr int kTypes = 5;
inline constexpr int kBytesPerPixel = 3;

// Filters `row` (`bytes` bytes, a whole number of pixels) with the given type.
// `prev` is the row above (all zeros for the first row). Writes `bytes` bytes.
void apply(Type type, const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out);

// The sum of the bytes as signed magnitudes (0..127 as they are, 128..255 as
// 256 minus the byte), the measure the choice minimises.
uint64_t signedMagnitudeSum(const uint8_t* bytes, size_t count);

// Chooses the filter for `row` as described above and writes the filtered row:
// the type byte, then `bytes` filtered bytes (1 + bytes in all).
Type filterRow(const uint8_t* row, const uint8_t* prev, size_t bytes, uint8_t* out);

// One row of a QImage::Format_RGB32 image (32-bit words 0xffRRGGBB) as 8-bit
// R, G, B bytes.
void rgb32ToRgb(const uint32_t* pixels, int width, uint8_t* out);

}  // namespace PngRowFilter
