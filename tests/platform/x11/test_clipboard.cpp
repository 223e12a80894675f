// Images on the X clipboard, read back by other programs (xclip), and kept
// pasteable after the program ends.
#include "capture/ImageEncoders.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11ClipboardKeeper.h"
#include "platform/x11/X11Display.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {
QImage noiseImage(int w, int h, quint32 seed) {
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    return img;
}
QByteArray xclipOut(const QString& target) {
    QByteArray out;
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      target, QStringLiteral("-o")});
    // Our own process may be the one serving the request: keep its events turning.
    TestSupport::waitFor([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(10); }, 15000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}
xcb_window_t clipboardOwner() {
    X11Display d;
    auto reply = xcbReply(xcb_get_selection_owner_reply(
        d.connection(), xcb_get_selection_owner(d.connection(), d.atom("CLIPBOARD")), nullptr));
    return reply ? reply->owner : XCB_NONE;
}
// Running, and not a zombie waiting to be reaped.
bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}
// The memory a process holds now, in bytes.
qint64 residentBytes(qint64 pid) {
    const QByteArray status = TestSupport::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const qsizetype at = status.indexOf("VmRSS:");
    if (at < 0)
        return -1;
    return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong() * 1024;
}
// Another program copies some text; returns it so the caller can end it.
std::unique_ptr<QProcess> copyTextElsewhere() {
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("xclip"),
             {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i"), QStringLiteral("-quiet")});
    p->waitForStarted();
    p->write("other text");
    p->closeWriteChannel();
    return p;
}
}  // namespace

class TestClipboard : public QObject {
    Q_OBJECT

    struct Kept {
        qint64 resident = -1;  // the holder's memory while it served the image
    };
    // Copies an image of that size, lets a holder keep it as at the program's
    // end, reads it back as another program would, and ends the holder by a
    // copy elsewhere.
    Kept keepInHolder(QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 200));
        for (int y = 0; y < std::min(64, size.height()); ++y)
            for (int x = 0; x < std::min(64, size.width()); ++x)
                image.setPixel(x, y, qRgb(x * 4, y * 4, 7));
        const QByteArray png = encodePng(image, 1);
        Kept result;
        [&] {
            QVERIFY(X11Clipboard(QStringLiteral(FOTOMARU_EXE)).putImage(image, png));
            const X11ClipboardKeeper::KeepResult kept = X11ClipboardKeeper::keepAfterExit(QStringLiteral(FOTOMARU_EXE));
            QCOMPARE(int(kept.keeper), int(X11ClipboardKeeper::Keeper::Holder));
            QVERIFY2(!QGuiApplication::clipboard()->ownsClipboard(), "the holder did not take the clipboard");
            QVERIFY(processAlive(kept.holderPid));
            QCOMPARE(xclipOut(QStringLiteral("image/png")), png);
            result.resident = residentBytes(kept.holderPid);
            auto other = copyTextElsewhere();
            QVERIFY(TestSupport::waitFor([&] { return !processAlive(kept.holderPid); }, 5000));
            other->kill();
            other->waitForFinished();
        }();
        return result;
    }

private slots:
    // Other programs get our PNG bytes as they are (no new encoding per paste).
    void otherProgramsReadThePng() {
        const QImage image = noiseImage(61, 37, 1);
        const QByteArray png = encodePng(image);
        QVERIFY(X11Clipboard(QStringLiteral(FOTOMARU_EXE)).putImage(image, png));
        const QByteArray targets = xclipOut(QStringLiteral("TARGETS"));
        QVERIFY2(targets.split('\n').contains("image/png"), targets.constData());
        QCOMPARE(xclipOut(QStringLiteral("image/png")), png);
        QCOMPARE(QImage::fromData(xclipOut(QStringLiteral("image/png"))).convertToFormat(QImage::Format_RGB32),
                 image);
        // Qt programs get the image itself.
        QCOMPARE(qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData()), image);
    }

    // A holder process takes our image over, serves it after we let go, and
    // ends when another program copies something. A clipboard manager changes
    // nothing: some keep nothing of what they are handed (XWayland under sway).
    void holderKeepsTheImage_data() {
        QTest::addColumn<bool>("withManager");
        QTest::newRow("no clipboard manager") << false;
        QTest::newRow("a clipboard manager that keeps nothing") << true;
    }
    void holderKeepsTheImage() {
        QFETCH(bool, withManager);
        X11Display d;
        const xcb_window_t manager = xcb_generate_id(d.connection());
        if (withManager) {
            xcb_create_window(d.connection(), XCB_COPY_FROM_PARENT, manager, d.root(), 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_set_selection_owner(d.connection(), manager, d.atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
            xcb_flush(d.connection());
        }
        const auto dropManager = qScopeGuard([&] {
            if (withManager) {
                xcb_destroy_window(d.connection(), manager);
                xcb_flush(d.connection());
            }
        });
        const QImage image = noiseImage(40, 30, 2);
        const QByteArray png = encodePng(image);
        QVERIFY(X11Clipboard(QStringLiteral(FOTOMARU_EXE)).putImage(image, png));
        const X11ClipboardKeeper::KeepResult kept = X11ClipboardKeeper::keepAfterExit(QStringLiteral(FOTOMARU_EXE));
        QCOMPARE(int(kept.keeper), int(X11ClipboardKeeper::Keeper::Holder));
        QVERIFY(kept.holderPid > 0);
        QVERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        QVERIFY(processAlive(kept.holderPid));
        QCOMPARE(xclipOut(QStringLiteral("image/png")), png);

        auto other = copyTextElsewhere();
        QVERIFY(TestSupport::waitFor([&] { return !processAlive(kept.holderPid); }, 5000));
        QCOMPARE(xclipOut(QStringLiteral("UTF8_STRING")), QByteArray("other text"));
        other->kill();
        other->waitForFinished();
    }

    // The holder passes the PNG on as it is: a capture past Qt's image
    // allocation limit (six 4K monitors) is kept too, and no decoded copy of
    // the picture stays in the holder's memory.
    void holderServesTheBytesAsTheyAre_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("48 megapixels, past Qt's image limit") << QSize(8000, 6000);
        QTest::newRow("30 megapixels") << QSize(6000, 5000);
    }
    void holderServesTheBytesAsTheyAre() {
        QFETCH(QSize, size);
        // What a holder holds for a tiny image: the measure for a large one.
        const qint64 baseline = keepInHolder(QSize(8, 8)).resident;
        QVERIFY(baseline > 0);
        const Kept large = keepInHolder(size);
        QVERIFY(large.resident > 0);
        const qint64 decodedBytes = qint64(size.width()) * size.height() * 4;
        QVERIFY2(large.resident - baseline < decodedBytes / 4,
                 qPrintable(QStringLiteral("the holder holds %1 MB more than for a tiny image")
                                .arg((large.resident - baseline) >> 20)));
    }

    // Nothing to keep: the clipboard is not ours.
    void nothingToKeep() {
        auto other = copyTextElsewhere();
        QVERIFY(TestSupport::waitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
        QCOMPARE(int(X11ClipboardKeeper::keepAfterExit(QStringLiteral(FOTOMARU_EXE)).keeper), int(X11ClipboardKeeper::Keeper::Nobody));
        other->kill();
        other->waitForFinished();
    }

    // The holder mode takes nothing but a PNG on its input, and never takes the
    // clipboard from a program that copied after us.
    void holderRefuses_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("owner");  // "ours", "other" or a literal argument
        QTest::addColumn<int>("exitCode");
        const QImage image = noiseImage(5, 5, 4);
        const QByteArray png = encodePng(image);
        QTest::newRow("not a PNG") << QByteArray("GIF89a....") << "ours" << 2;
        QTest::newRow("a broken PNG") << png.left(png.size() / 2) << "ours" << 2;
        QTest::newRow("the signature alone") << png.left(8) << "ours" << 2;
        QTest::newRow("no header chunk first") << png.left(8) + png.mid(33) << "ours" << 2;
        QByteArray noSize = png;
        noSize.replace(16, 4, QByteArray(4, '\0'));  // IHDR width 0
        QTest::newRow("a header without a width") << noSize << "ours" << 2;
        QTest::newRow("owner changed meanwhile") << png << "other" << 0;
        QTest::newRow("owner not a number") << png << "abc" << 2;
        QTest::newRow("no owner") << png << "" << 2;
    }
    void holderRefuses() {
        QFETCH(QByteArray, input);
        QFETCH(QString, owner);
        QFETCH(int, exitCode);
        const QImage mine = noiseImage(6, 6, 5);
        const QByteArray minePng = encodePng(mine);
        QVERIFY(X11Clipboard(QStringLiteral(FOTOMARU_EXE)).putImage(mine, minePng));
        const xcb_window_t ours = clipboardOwner();
        QStringList args{QString::fromLatin1(X11ClipboardKeeper::kHolderArgument)};
        if (owner == "ours")
            args << QString::number(ours);
        else if (owner == "other")
            args << QString::number(ours + 1);
        else if (!owner.isEmpty())
            args << owner;
        QProcess holder;
        holder.start(QStringLiteral(FOTOMARU_EXE), args);
        QVERIFY(holder.waitForStarted());
        holder.write(input);
        holder.closeWriteChannel();
        QVERIFY(TestSupport::waitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000));
        QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
        QCOMPARE(holder.exitCode(), exitCode);
        QVERIFY(QGuiApplication::clipboard()->ownsClipboard());
        QCOMPARE(xclipOut(QStringLiteral("image/png")), minePng);
    }
};

QTEST_MAIN(TestClipboard)
#include "test_clipboard.moc"
