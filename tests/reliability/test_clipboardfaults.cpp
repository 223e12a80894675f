// Captures with a copy to the clipboard while other clients get in the way:
// another program holds the clipboard, or a client asks for our image and then
// never takes the rest of it. The file is saved every time, the copy reaches
// the clipboard, and the next captures and pastes work.
#include "FaultFixtures.h"

#include "app/HandlerGuard.h"
#include "platform/X11Display.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <memory>

using namespace Faults;

namespace {

const QString kFixedKey = QStringLiteral("固定範囲(キー)");

QByteArray xclipOut(const QString& target) {
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      target, QStringLiteral("-o")});
    // This process serves the request: keep its events turning.
    TestSupport::waitFor([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(10); }, 30000);
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// A window of random pixels on the screen: its PNG is too large for one
// transfer, so a paste of it goes in pieces (INCR).
std::unique_ptr<QLabel> noiseWindow(const QRect& rect, quint32 seed) {
    QImage img(rect.size(), QImage::Format_RGB32);
    QRandomGenerator rng(seed);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, 0xFF000000u | (rng.generate() & 0xFFFFFFu));
    auto w = std::make_unique<QLabel>(nullptr, Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                                   Qt::WindowStaysOnTopHint);
    w->setPixmap(QPixmap::fromImage(img));
    w->setGeometry(rect);
    w->show();
    const QRgb corner = img.pixel(0, 0);
    TestSupport::waitFor([&] { return TestSupport::grabRootDirect().pixel(rect.topLeft()) == corner; });
    return w;
}

// A client that asks for the clipboard's image/png and then never reads on:
// it takes the first answer and never deletes the property.
class StalledRequestor {
public:
    StalledRequestor() {
        window_ = xcb_generate_id(d_.connection());
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(d_.connection(), XCB_COPY_FROM_PARENT, window_, d_.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_convert_selection(d_.connection(), window_, d_.atom("CLIPBOARD"), d_.atom("image/png"),
                              d_.atom("FOTOMARU_STALLED"), XCB_CURRENT_TIME);
        xcb_flush(d_.connection());
    }
    ~StalledRequestor() {
        xcb_destroy_window(d_.connection(), window_);
        xcb_flush(d_.connection());
    }
    // The type of the first answer, once our image's owner has answered.
    xcb_atom_t answerType() {
        xcb_atom_t type = XCB_NONE;
        TestSupport::waitFor([&] {
            while (xcb_generic_event_t* e = xcb_poll_for_event(d_.connection())) {
                if ((e->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                    auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
                    if (n->property != XCB_NONE) {
                        auto reply = xcbReply(xcb_get_property_reply(
                            d_.connection(),
                            xcb_get_property(d_.connection(), 0, window_, n->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                            nullptr));
                        type = reply ? reply->type : XCB_NONE;
                    }
                }
                std::free(e);
            }
            return type != XCB_NONE;
        }, 10000);
        return type;
    }
    xcb_atom_t atom(const char* name) const { return d_.atom(name); }

private:
    X11Display d_;
    xcb_window_t window_ = XCB_NONE;
};

}  // namespace

class TestClipboardFaults : public QObject {
    Q_OBJECT

    // Fixed-rectangle captures copied to the clipboard, as PNG (whose file bytes
    // are the clipboard's image/png bytes).
    void prepare(FormFixture& f, const QString& images, const QRect& rect) {
        f.form().sImageSaveDir = images;
        f.form().tTxtScshoType = kFixedKey;
        f.form().iCapLeft = rect.x(), f.form().iCapTop = rect.y();
        f.form().iCapWidth = rect.width(), f.form().iCapHeight = rect.height();
        f.form().cb_PNGorJPG->setCurrentIndex(0);
        f.form().cb_Key1_ToClipboard->setChecked(true);
        f.dialogs().clear();
    }
    QString newest(const QString& images) {
        const QStringList names = entries(images);
        return names.isEmpty() ? QString() : images + QLatin1Char('/') + names.last();
    }

private slots:
    // Another program holds the clipboard: the capture takes it over, the
    // other program lets go (and ends, as xclip does), the file is saved.
    void anotherProgramHoldsTheClipboard() {
        QTemporaryDir images;
        FormFixture f(QStringList(), {}, false);
        prepare(f, images.path(), QRect(40, 50, 300, 200));
        QProcess holder;
        holder.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                               QStringLiteral("-i"), QStringLiteral("-quiet")});
        QVERIFY(holder.waitForStarted());
        holder.write("held by someone else");
        holder.closeWriteChannel();
        QVERIFY(TestSupport::waitFor([] { return xclipOut(QStringLiteral("UTF8_STRING")) == "held by someone else"; }));

        for (int i = 1; i <= 2; ++i) {
            QTest::qWait(5);
            runHandler([&] { f.form().CapSave(); });
            QCOMPARE(f.dialogs().all, QStringList());
            QCOMPARE(entries(images.path()).size(), i);
            const QString file = newest(images.path());
            QVERIFY(imageIsWhole(file));
            QCOMPARE(xclipOut(QStringLiteral("image/png")), readAll(file));
        }
        QVERIFY(TestSupport::waitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000));
    }

    // A client asks for our large image and then stalls mid-transfer: later
    // captures are not held up, and a normal paste gets the newest image whole.
    void aReaderStallsMidTransfer() {
        const QRect rect(100, 100, 700, 500);
        auto noise = noiseWindow(rect, 7);
        QTemporaryDir images;
        FormFixture f(QStringList(), {}, false);
        prepare(f, images.path(), rect);
        runHandler([&] { f.form().CapSave(); });
        QCOMPARE(f.dialogs().all, QStringList());
        QVERIFY2(readAll(newest(images.path())).size() > 512 * 1024, "the image is too small to go in pieces");

        StalledRequestor stalled;
        QCOMPARE(stalled.answerType(), stalled.atom("INCR"));

        noise = noiseWindow(rect, 8);
        for (int i = 2; i <= 3; ++i) {
            QTest::qWait(5);
            runHandler([&] { f.form().CapSave(); });
            QCOMPARE(f.dialogs().all, QStringList());
            QCOMPARE(entries(images.path()).size(), i);
        }
        const QString file = newest(images.path());
        QVERIFY(imageIsWhole(file));
        QCOMPARE(xclipOut(QStringLiteral("image/png")), readAll(file));
    }
};

QTEST_MAIN(TestClipboardFaults)
#include "test_clipboardfaults.moc"
