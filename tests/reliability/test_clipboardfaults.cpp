// Captures with a copy to the clipboard while other clients get in the way:
// another program holds the clipboard, or a clipboard manager never answers.
// The file is saved every time, the copy reaches the clipboard, the next
// captures and pastes work, and the program still ends when it is closed.
#include "FaultFixtures.h"

#include "platform/HandlerGuard.h"
#include "platform/x11/X11Display.h"
#include "support/CaptureByLabel.h"
#include "support/FormFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>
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

// The id of the main window of the program with this process id, or "".
QString mainWindowOf(qint64 pid) {
    QString id;
    TestSupport::waitFor(
        [&] {
            QByteArray out;
            TestSupport::run(QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                              QString::number(pid), QStringLiteral("--class"), QStringLiteral("TForm1")},
                             &out);
            id = QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0);
            return !id.isEmpty();
        },
        20000);
    return id;
}

// A clipboard manager that has taken its selection and then never answers anything.
class SilentClipboardManager {
public:
    SilentClipboardManager() {
        window_ = xcb_generate_id(d_.connection());
        xcb_create_window(d_.connection(), XCB_COPY_FROM_PARENT, window_, d_.root(), 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_set_selection_owner(d_.connection(), window_, d_.atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
        xcb_flush(d_.connection());
    }
    ~SilentClipboardManager() {
        xcb_destroy_window(d_.connection(), window_);
        xcb_flush(d_.connection());
    }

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
        f.imageLibrary().useFolder(images);
        setFixedRectangle(f.captureController(), rect);
        controlOf<QComboBox>(f.form(), "cb_PNGorJPG")->setCurrentIndex(0);
        controlOf<QCheckBox>(f.form(), "cb_Key1_ToClipboard")->setChecked(true);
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
            runHandler(f.platform().dialogs(), [&] { captureLabelled(f.captureController(), kFixedKey); });
            QCOMPARE(f.dialogs().all, QStringList());
            QCOMPARE(entries(images.path()).size(), i);
            const QString file = newest(images.path());
            QVERIFY(ImageDecode::isWhole(file));
            QCOMPARE(xclipOut(QStringLiteral("image/png")), TestSupport::readFile(file));
        }
        QVERIFY(TestSupport::waitFor([&] { return holder.state() == QProcess::NotRunning; }, 10000));
    }

    // The real program with a clipboard manager that never answers: a capture by
    // hotkey copied to the clipboard is saved, closing the window still ends
    // the program with exit code 0, and the copy still pastes afterwards.
    void aClipboardManagerNeverAnswers() {
        QTemporaryDir install;
        const QString exe = install.filePath(QStringLiteral("Fotomaru"));
        const QString images = install.filePath(QStringLiteral("images"));
        QVERIFY(QFile::copy(QStringLiteral(FOTOMARU_EXE), exe));
        QVERIFY(QDir().mkpath(images));
        QFile settings(exe + QStringLiteral("_ユーザー設定.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // F9 (index 10) is the whole-desktop hotkey; its captures are copied.
        settings.write("\xEF\xBB\xBF[System]\r\nFolder=" + images.toUtf8() +
                       "\r\nKey3Number=10\r\nToClipboard3Enabled=1\r\n\r\n");
        settings.close();

        SilentClipboardManager manager;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        const QString window = mainWindowOf(program.processId());
        QVERIFY(!window.isEmpty());
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F9")}), 0);
        QVERIFY(TestSupport::waitFor([&] { return entries(images).size() == 1; }, 10000));
        QVERIFY(TestSupport::waitFor([] { return !xclipOut(QStringLiteral("image/png")).isEmpty(); }, 10000));

        TestSupport::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
                              QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        QVERIFY(TestSupport::waitFor([&] { return program.state() == QProcess::NotRunning; }, 30000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        const QStringList saved = entries(images);
        QCOMPARE(saved.size(), 1);
        QVERIFY(ImageDecode::isWhole(images + QLatin1Char('/') + saved.first()));
        // The copy outlives the program all the same: our holder keeps it.
        QCOMPARE(xclipOut(QStringLiteral("image/png")), TestSupport::readFile(images + QLatin1Char('/') + saved.first()));
        // Another program's copy ends the holder.
        QVERIFY(TestSupport::copyTextElsewhere());
    }
};

QTEST_MAIN(TestClipboardFaults)
#include "test_clipboardfaults.moc"
