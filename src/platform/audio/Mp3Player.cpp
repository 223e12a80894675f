#include "platform/audio/Mp3Player.h"

#include "platform/FotomaruError.h"
#include "platform/audio/PulseOutput.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void cannotOpen(const QString& path, const QString& reason) {
    throw FotomaruError(QStringLiteral("MP3ファイルを開けません: %1\n\r%2").arg(path, reason));
}

QString reasonFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("ファイルが見つかりません。");
    case EACCES:
    case EPERM:
        return QStringLiteral("ファイルを読む権限がありません。");
    case EISDIR:
        return QStringLiteral("フォルダは再生できません。");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

}  // namespace

// The open file and its decoder. Used by one thread at a time: the main thread
// while opening, the worker while playing (close() joins the worker first).
struct Mp3Player::Decoder {
    int fd = -1;
    mpg123_handle* handle = nullptr;
    long rate = 0;
    int channels = 0;

    ~Decoder() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
        if (fd >= 0)
            ::close(fd);
    }
};

Mp3Player::Mp3Player() {
    static const bool initialised = [] {
        mpg123_init();
        return true;
    }();
    (void)initialised;
}

Mp3Player::~Mp3Player() {
    close();
}

void Mp3Player::open(const QString& path) {
    close();
    if (path.isEmpty())
        cannotOpen(path, QStringLiteral("ファイルが指定されていません。"));
    const QFileInfo info(path);
    if (info.isDir())
        cannotOpen(path, reasonFromErrno(EISDIR));

    auto decoder = std::make_unique<Decoder>();
    // Not blocking on open: a named pipe must not hold the window.
    decoder->fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (decoder->fd < 0)
        cannotOpen(path, reasonFromErrno(errno));
    struct stat st;
    if (::fstat(decoder->fd, &st) != 0)
        cannotOpen(path, reasonFromErrno(errno));
    if (S_ISDIR(st.st_mode))
        cannotOpen(path, reasonFromErrno(EISDIR));
    if (!S_ISREG(st.st_mode))
        cannotOpen(path, QStringLiteral("通常のファイルではありません。"));
    ::fcntl(decoder->fd, F_SETFL, ::fcntl(decoder->fd, F_GETFL) & ~O_NONBLOCK);

    int error = MPG123_OK;
    decoder->handle = mpg123_new(nullptr, &error);
    if (!decoder->handle)
        cannotOpen(path, QString::fromUtf8(mpg123_plain_strerror(error)));
    mpg123_handle* h = decoder->handle;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count the file may have, always as 16-bit samples.
    mpg123_format_none(h);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);

    int encoding = 0;
    const QString notMp3 = QStringLiteral("MP3の音声として読めません。");
    if (mpg123_open_fd(h, decoder->fd) != MPG123_OK ||
        mpg123_getformat(h, &decoder->rate, &decoder->channels, &encoding) != MPG123_OK)
        cannotOpen(path, notMp3);
    // The first frame must decode too; then back to the start.
    unsigned char probe[4608];
    size_t got = 0;
    int first = MPG123_NEW_FORMAT;
    for (int tries = 0; first == MPG123_NEW_FORMAT && got == 0 && tries < 3; ++tries)
        first = mpg123_read(h, probe, sizeof probe, &got);
    if ((first != MPG123_OK && first != MPG123_NEW_FORMAT && first != MPG123_DONE) || got == 0)
        cannotOpen(path, notMp3);
    decoder_ = std::move(decoder);
}

void Mp3Player::play() {
    stop();
    if (!decoder_)
        return;
    if (mpg123_seek(decoder_->handle, 0, SEEK_SET) < 0)
        return;
    output_ = std::make_unique<PulseOutput>();
    playing_ = std::make_shared<std::atomic<bool>>(true);
    worker_ = std::thread([decoder = decoder_.get(), out = output_.get(), playing = playing_] {
        using Clock = PulseOutput::Clock;
        using std::chrono::seconds;
        // A second ahead in the server: a busy machine does not break the sound
        // up, and closing still cuts it off at once (the stream is dropped).
        if (out->open("Fotomaru MP3", int(decoder->rate), decoder->channels, 1000, Clock::now() + seconds(2))) {
            std::vector<unsigned char> buffer(32 * 1024);
            for (;;) {
                size_t got = 0;
                const int result = mpg123_read(decoder->handle, buffer.data(), buffer.size(), &got);
                if (got > 0 && !out->write(buffer.data(), got, Clock::now() + seconds(5)))
                    break;
                if (result == MPG123_DONE) {
                    out->drain(Clock::now() + seconds(5));
                    break;
                }
                // A damaged part ends the sound early; nothing is reported.
                if (result != MPG123_OK && result != MPG123_NEW_FORMAT)
                    break;
            }
            out->disconnect();
        }
        playing->store(false);
    });
}

void Mp3Player::stop() {
    if (output_)
        output_->interrupt();
    if (worker_.joinable())
        worker_.join();
    output_.reset();  // disconnects: the server drops what was still queued
    playing_.reset();
}

void Mp3Player::close() {
    stop();
    decoder_.reset();
}

bool Mp3Player::isOpen() const {
    return decoder_ != nullptr;
}

bool Mp3Player::isPlaying() const {
    return playing_ && playing_->load();
}
