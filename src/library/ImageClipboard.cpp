#include "library/ImageClipboard.h"

#include "platform/FotomaruError.h"
#include "platform/Clipboard.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>

namespace {

// Qt refuses to decode images above 256 MB by default (a capture of six 4K
// monitors): the list copy reads any image up to 1 GiB, the size of the
// largest capture we write (2^28 pixels of 4 bytes).
constexpr int kListCopyLimitMb = 1024;

// Raises Qt's image allocation limit for one read, and puts it back after.
class RaisedAllocationLimit {
public:
    explicit RaisedAllocationLimit(int mb) : saved_(QImageReader::allocationLimit()) {
        if (saved_ != 0 && saved_ < mb)
            QImageReader::setAllocationLimit(mb);
    }
    ~RaisedAllocationLimit() { QImageReader::setAllocationLimit(saved_); }
    RaisedAllocationLimit(const RaisedAllocationLimit&) = delete;
    RaisedAllocationLimit& operator=(const RaisedAllocationLimit&) = delete;

private:
    int saved_;
};

}  // namespace

void copyImageFileToClipboard(Clipboard& clipboard, const QString& path) {
    clipboard.clear();

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    // The content decides the decoder, whatever the name says.
    const QByteArray format = QImageReader::imageFormat(&source);
    QImageReader reader(&source, format);
    QImage image;
    if (format == "png" || format == "jpeg") {
        const RaisedAllocationLimit limit(kListCopyLimitMb);
        image = reader.read();
    }
    if (image.isNull())
        throw FotomaruError(QStringLiteral("画像ファイルを読み込めませんでした。\n\r%1").arg(path));

    // Encoded once here: the clipboard would otherwise encode again for every paste request.
    QByteArray png;
    if (format == "png") {
        png = bytes;
    } else {
        QBuffer out(&png);
        out.open(QIODevice::WriteOnly);
        image.save(&out, "PNG");
    }
    // The same way as a capture's copy, so that it outlives the program too.
    clipboard.putImage(image, png, format == "jpeg" ? bytes : QByteArray());
}
