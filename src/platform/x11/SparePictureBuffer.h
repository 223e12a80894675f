#pragma once
#include <QImage>
#include <QSize>

#include <condition_variable>
#include <mutex>
#include <thread>

// A picture's memory made ready in the background for the next press whose
// picture is copied out of the last free segment (see RootGrabber). Memory
// new to the process costs more to write the first time than the copy itself
// (pages to clear and map, and on a virtual machine the host's own fault at
// each page's first write: there 33 MB copied into new memory took 50-130 ms,
// into memory written before 3 ms), and the copy runs on the press's own
// thread, where the next press of a burst waits for it.
//
// The spare is made as soon as the screen's size is known and kept until a
// press takes it; then the next one is made. Made after every grab instead
// and let go a few seconds later, its making (40-50 ms of a core for 33 MB on
// such a machine) slowed the encoding of every single press's own picture.
// An idle program holds one spare.
class SparePictureBuffer {
public:
    SparePictureBuffer() = default;
    ~SparePictureBuffer();
    SparePictureBuffer(const SparePictureBuffer&) = delete;
    SparePictureBuffer& operator=(const SparePictureBuffer&) = delete;

    // Starts making a spare of this size (Format_RGB32, every page written
    // once), unless one of this size is being made or ready; one of another
    // size is let go.
    void prepare(QSize size);
    // The spare, when there is one of this size (one being made is waited
    // for: it is ready sooner than new memory would be); else a null image.
    QImage take(QSize size);

    // For tests: the size of the spare being made or ready (empty when none).
    QSize heldSize() const;

private:
    void make(QSize size);

    enum class State { None, Making, Ready, Taken, LetGo };
    std::thread worker_;  // used by the owner's thread only
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    State state_ = State::None;  // under mutex_, as all below
    QSize size_;
    QImage ready_;
    bool stopping_ = false;
};
