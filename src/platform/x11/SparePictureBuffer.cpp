#include "platform/x11/SparePictureBuffer.h"

#include "platform/process/LargeBuffers.h"
#include "platform/process/ThreadName.h"
#include "platform/process/ThreadPriority.h"

#include <system_error>

namespace {
// As the encoder: below the presses' own thread, not below other programs.
constexpr int kNiceStep = 5;

// Mapped at once, then written a byte a page (see writeEveryPage); kept out
// of any child process started while it waits, which would make its pages
// fault again at the copy (see keepOutOfChildProcesses).
void prefaultAndWrite(uchar* data, size_t bytes) {
    keepOutOfChildProcesses(data, bytes);
    prefaultBuffer(data, bytes);
    writeEveryPage(data, bytes);
}
}  // namespace

SparePictureBuffer::~SparePictureBuffer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void SparePictureBuffer::prepare(QSize size) {
    {
        std::unique_lock lock(mutex_);
        if (stopping_)
            return;
        if ((state_ == State::Making || state_ == State::Ready) && size_ == size)
            return;
        // One of another size (the screen changed) is let go once made.
        changed_.wait(lock, [this] { return state_ != State::Making; });
        if (state_ == State::Ready) {
            state_ = State::LetGo;
            changed_.notify_all();
        }
    }
    // The last worker's spare was taken or let go: it ends at once.
    if (worker_.joinable())
        worker_.join();
    std::lock_guard lock(mutex_);
    state_ = State::Making;
    size_ = size;
    try {
        worker_ = std::thread([this, size] { make(size); });
    } catch (const std::system_error&) {
        state_ = State::None;  // no thread to be had: the press makes its own memory
    }
}

void SparePictureBuffer::make(QSize size) {
    ThreadName::nameThisThread("fotomaru-spare");
    ThreadPriority::lowerThisThread(kNiceStep);
    ThreadPriority::takeLongTurns();
    QImage image(size, QImage::Format_RGB32);
    if (!image.isNull())
        prefaultAndWrite(image.bits(), size_t(image.sizeInBytes()));
    std::unique_lock lock(mutex_);
    if (image.isNull() || stopping_) {
        state_ = State::None;
        changed_.notify_all();
        return;
    }
    ready_ = std::move(image);
    state_ = State::Ready;
    changed_.notify_all();
    changed_.wait(lock, [this] { return stopping_ || state_ != State::Ready; });
    QImage unused = std::move(ready_);
    ready_ = QImage();
    if (state_ != State::Taken)
        state_ = State::None;
    changed_.notify_all();
    lock.unlock();
    // `unused`, when nobody took it, goes back to the system here, outside the lock.
}

QImage SparePictureBuffer::take(QSize size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return state_ != State::Making; });
    if (state_ != State::Ready || ready_.size() != size)
        return {};
    QImage spare = std::move(ready_);
    ready_ = QImage();
    state_ = State::Taken;
    changed_.notify_all();
    return spare;
}

QSize SparePictureBuffer::heldSize() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Making || state_ == State::Ready ? size_ : QSize();
}
