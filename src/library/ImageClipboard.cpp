#include "library/ImageClipboard.h"

#include "app/FotomaruError.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>

void copyImageFileToClipboard(const QString& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();

    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    // The content decides the decoder, whatever the name says.
    const QByteArray format = QImageReader::imageFormat(&source);
    QImageReader reader(&source, format);
    const QImage image = (format == "png" || format == "jpeg") ? reader.read() : QImage();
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
    auto* mime = new QMimeData;
    mime->setImageData(image);
    mime->setData(QStringLiteral("image/png"), png);
    if (format == "jpeg")
        mime->setData(QStringLiteral("image/jpeg"), bytes);
    clipboard->setMimeData(mime);
}
