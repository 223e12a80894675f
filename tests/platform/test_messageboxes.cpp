// Message boxes shown while the main window is minimised (a capture button's
// refusal or failure, a timer tick) open where the user sees them: viewable,
// and never a transient of a minimised window, which desktops such as GNOME
// and KDE hide together with it.
#include "support/FormFixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

QString xprop(const QString& id, const QString& property) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, property}, &out);
    return QString::fromLatin1(out);
}

bool viewable(const QString& id) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, &out);
    return out.contains("Map State: IsViewable");
}

// What a shown box looked like to the X server.
struct BoxSeen {
    bool shown = false;
    bool viewable = false;
    QString caption;
    QString transientFor;       // "" when it names none
    QString transientForState;  // that window's WM_STATE
};

// Watches for the next message box, looks at it from outside, then closes it.
class BoxWatcher : public QObject {
public:
    BoxWatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] { look(); });
        timer_.start(50);
    }
    BoxSeen seen;

private:
    void look() {
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (!box)
            return;
        timer_.stop();
        const QString id = QString::number(box->winId());
        seen.shown = true;
        seen.caption = box->windowTitle();
        seen.viewable = TestSupport::waitFor([&] { return viewable(id); }, 5000);
        const QString transient = xprop(id, QStringLiteral("WM_TRANSIENT_FOR"));
        const qsizetype hash = transient.indexOf(QLatin1Char('#'));
        if (hash >= 0) {
            seen.transientFor = transient.mid(hash + 1).trimmed();
            seen.transientForState = xprop(seen.transientFor, QStringLiteral("WM_STATE"));
        }
        box->accept();
    }
    QTimer timer_;
};

}  // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void boxWhileMinimised_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("fixed-rectangle button, no folder") << "no-folder";
        QTest::newRow("fixed-rectangle button, no rectangle") << "no-rectangle";
        QTest::newRow("whole-desktop button, the save fails") << "save-fails";
        QTest::newRow("timer tick while minimised, no rectangle") << "timer";
    }
    void boxWhileMinimised() {
        QFETCH(QString, situation);
        // The real message boxes, as the user gets them.
        FormFixture::Options options;
        options.settingsLines = {QStringLiteral("TimerEnabled=1")};
        options.realDialogs = true;
        FormFixture f(options);
        MainWindow& w = f.form();
        if (situation != QStringLiteral("no-folder"))
            f.imageLibrary().useFolder(f.install().makeFolder(QStringLiteral("images")));

        BoxWatcher watcher;
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (situation == QStringLiteral("save-fails")) {
            // A file-size limit stands in for a full disk.
            rlimit small = saved;
            small.rlim_cur = 200;
            QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
            controlOf<QPushButton>(w, "btn_3Capture")->click();
            // The file is written in the background; its box comes afterwards.
            QVERIFY(TestSupport::waitFor([&] { return watcher.seen.shown; }, 10000));
        } else if (situation == QStringLiteral("timer")) {
            w.showMinimized();
            const QString id = QString::number(w.winId());
            QVERIFY(TestSupport::waitFor(
                [&] { return xprop(id, QStringLiteral("WM_STATE")).contains(QStringLiteral("Iconic")); }));
            f.intervalTimer()->setInterval(10);
            QVERIFY(TestSupport::waitFor([&] { return watcher.seen.shown; }, 10000));
        } else {
            controlOf<QPushButton>(w, "btn_ShotRect")->click();
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY2(watcher.seen.shown, "no message box was shown");
        QCOMPARE(watcher.seen.caption, QStringLiteral("Fotomaru"));
        QVERIFY2(watcher.seen.viewable, "the box never became viewable");
        QVERIFY2(!watcher.seen.transientForState.contains(QStringLiteral("Iconic")),
                 qPrintable(QStringLiteral("the box is a transient of %1, which is %2")
                                .arg(watcher.seen.transientFor, watcher.seen.transientForState.simplified())));
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "test_messageboxes.moc"
