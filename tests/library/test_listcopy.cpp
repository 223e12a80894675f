// A copy made from the image list outlives the program, like a capture's copy:
// the real program copies an entry on a right-click, is closed, and the
// clipboard still gives the image's pixels to another program (xclip).
#include "capture/ImageEncoders.h"
#include "support/TestSupport.h"

#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

QImage noise(QSize size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(30, 90, 160));
    QRandomGenerator rng(seed);
    for (int y = 0; y < std::min(size.height(), 256); ++y)
        for (int x = 0; x < std::min(size.width(), 256); ++x)
            image.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    return image;
}

// The client area's top-left corner on the screen.
QPoint clientOrigin(const QString& id) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, &out);
    QPoint p;
    for (const QString& line : QString::fromLatin1(out).split(QLatin1Char('\n'))) {
        if (line.contains(QStringLiteral("Absolute upper-left X:")))
            p.setX(line.section(QLatin1Char(':'), 1).trimmed().toInt());
        if (line.contains(QStringLiteral("Absolute upper-left Y:")))
            p.setY(line.section(QLatin1Char(':'), 1).trimmed().toInt());
    }
    return p;
}

QByteArray clipboardAs(const QString& target) {
    QByteArray out;
    const int rc = TestSupport::run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                             QStringLiteral("-t"), target, QStringLiteral("-o")},
                                    &out, 20000);
    return rc == 0 ? out : QByteArray();
}

QImage decoded(const QByteArray& bytes) {
    QImage image = QImage::fromData(bytes);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class TestListCopy : public QObject {
    Q_OBJECT
private slots:
    // This test reads back images larger than Qt reads by default.
    void initTestCase() { QImageReader::setAllocationLimit(0); }

    void copyOutlivesTheProgram_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << QStringLiteral("2024-06-01_10-00-00_000_全画面(キー).png") << QSize(320, 200);
        QTest::newRow("JPEG") << QStringLiteral("2024-06-01_10-00-00_000_固定範囲(タイマー).jpg") << QSize(300, 180);
        // Six 4K monitors side by side: past Qt's default image allocation limit.
        QTest::newRow("PNG of 48 megapixels") << QStringLiteral("2024-06-01_10-00-00_000_全画面(ボタン).png")
                                              << QSize(23040, 2160);
    }
    void copyOutlivesTheProgram() {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("Fotomaru"));
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), exe));
        const QString images = dir.filePath(QStringLiteral("images"));
        const QImage image = noise(size, 5);
        const QByteArray bytes = name.endsWith(QStringLiteral(".png")) ? encodePng(image, 1) : encodeJpeg(image);
        QVERIFY(TestSupport::writeFile(images + QLatin1Char('/') + name, bytes));
        const QImage expected = decoded(bytes);
        QVERIFY(!expected.isNull());
        QVERIFY(TestSupport::writeFile(exe + QStringLiteral("_ユーザー設定.ini"),
                                       "\xEF\xBB\xBF[System]\r\nFolder=" + images.toUtf8() + "\r\n\r\n"));

        QProcess program;
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        const QString id = TestSupport::waitForMainWindow();
        QVERIFY(!id.isEmpty());
        // The list's first entry: the list lies at 24, 86 of the client area, 17 pixels an entry.
        const QPoint entry = clientOrigin(id) + QPoint(24 + 60, 86 + 8);
        QCOMPARE(TestSupport::xdotool({QStringLiteral("mousemove"), QString::number(entry.x()),
                                       QString::number(entry.y()), QStringLiteral("click"), QStringLiteral("1"),
                                       QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("click"),
                                       QStringLiteral("3")}),
                 0);
        QVERIFY2(TestSupport::waitFor([] { return clipboardAs(QStringLiteral("TARGETS")).contains("image/png"); },
                                      20000),
                 "the program did not copy the image");

        // Closed as the user closes it.
        QCOMPARE(TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                                       QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                       QStringLiteral("alt+F4")}),
                 0);
        // The helpers turn the event loop, so the end may be noticed there: the state tells.
        QVERIFY(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, 20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);

        const QImage pasted = decoded(clipboardAs(QStringLiteral("image/png")));
        QCOMPARE(pasted.size(), expected.size());
        QVERIFY(pasted == expected);

        // Another program's copy ends the holder.
        QVERIFY(TestSupport::copyTextElsewhere());
    }
};

QTEST_MAIN(TestListCopy)
#include "test_listcopy.moc"
