#pragma once
// A Format_RGB32 image's rows as a PNG writer hands them to deflate: each row
// as RGB bytes, filtered against the row above, after its filter type byte.
#include "capture/PngRowFilter.h"

#include <QImage>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

class PngFilteredRows {
public:
    explicit PngFilteredRows(const QImage& image)
        : image_(image), bytes_(size_t(image.width()) * 3), buffer_(new uint8_t[bytes_ * 3 + 1]) {}

    // Filter type and filtered bytes of one row.
    size_t rowSize() const { return bytes_ + 1; }

    // Starts at row y: the row above is loaded (zeros above the first row).
    void startAt(int y) {
        if (y == 0)
            std::memset(prev(), 0, bytes_);
        else
            PngRowFilter::rgb32ToRgb(reinterpret_cast<const uint32_t*>(image_.constScanLine(y - 1)), image_.width(),
                                     prev());
    }

    // Filters the next row (y, after startAt(y) or a filter of y - 1) into
    // `out` (rowSize() bytes).
    void filterInto(int y, uint8_t* out) {
        PngRowFilter::rgb32ToRgb(reinterpret_cast<const uint32_t*>(image_.constScanLine(y)), image_.width(), cur());
        PngRowFilter::filterRow(cur(), prev(), bytes_, out);
        swapped_ = !swapped_;
    }
    // The same into a buffer of its own, valid until the next call.
    const uint8_t* filter(int y) {
        filterInto(y, own());
        return own();
    }

    // About `bytes` bytes of filtered rows spread evenly over rows [from, to),
    // in runs of `run` rows one after the other (so that a sample keeps some
    // of the matches with the row above), for trying compressors on.
    std::vector<uint8_t> sample(int from, int to, size_t bytes, int run) {
        const int rows = to - from;
        const int picks = int(std::clamp<size_t>(bytes / (rowSize() * size_t(run)), 1, size_t(std::max(1, rows / run))));
        std::vector<uint8_t> out;
        out.reserve(size_t(picks) * size_t(run) * rowSize());
        for (int k = 0; k < picks; ++k) {
            const int first = from + int(qint64(rows) * k / picks), end = std::min(to, first + run);
            startAt(first);
            for (int y = first; y < end; ++y) {
                out.resize(out.size() + rowSize());
                filterInto(y, out.data() + out.size() - rowSize());
            }
        }
        return out;
    }

    // Rows [from, to) filtered one after the other into `out`.
    void filterRows(int from, int to, uint8_t* out) {
        startAt(from);
        for (int y = from; y < to; ++y, out += rowSize())
            filterInto(y, out);
    }

private:
    uint8_t* prev() { return buffer_.get() + (swapped_ ? bytes_ : 0); }
    uint8_t* cur() { return buffer_.get() + (swapped_ ? 0 : bytes_); }
    uint8_t* own() { return buffer_.get() + 2 * bytes_; }

    const QImage& image_;
    size_t bytes_;
    std::unique_ptr<uint8_t[]> buffer_;
    bool swapped_ = false;
};
