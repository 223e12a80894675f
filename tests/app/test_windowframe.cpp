// The main window's outer size limits (100..2000 wide, 100..1010 high) hold
// for the frame the window manager really draws (openbox here), not for a
// frame assumed before it is known: measured from outside with xwininfo and
// the window's _NET_FRAME_EXTENTS.
#include "support/FormFixture.h"

#include <QtTest>

namespace {

QString run(const QString& program, const QStringList& args) {
    QByteArray out;
    TestSupport::run(program, args, &out);
    return QString::fromLatin1(out);
}

// The outer size as the X server has it: the client area and the frame around it.
QSize outerSize(const QString& id) {
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    const QString extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
    auto field = [&](const QString& name) {
        for (const QString& line : info.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(name))
                return line.section(QLatin1Char(':'), 1).trimmed().toInt();
        return -1;
    };
    const QStringList e = extents.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (e.size() != 4)
        return {};
    return QSize(field(QStringLiteral("Width:")) + e[0].trimmed().toInt() + e[1].trimmed().toInt(),
                 field(QStringLiteral("Height:")) + e[2].trimmed().toInt() + e[3].trimmed().toInt());
}

QString text(QSize s) {
    return QStringLiteral("%1 x %2").arg(s.width()).arg(s.height());
}

}  // namespace

class TestWindowFrame : public QObject {
    Q_OBJECT
private slots:
    void storedSizeWithinTheOuterLimits_data() {
        QTest::addColumn<QSize>("client");  // as stored
        QTest::addColumn<QSize>("outer");   // -1: the stored client size and the real frame
        QTest::newRow("too wide and too low") << QSize(5000, 20) << QSize(2000, 100);
        QTest::newRow("too wide") << QSize(5000, 300) << QSize(2000, -1);
        QTest::newRow("too high") << QSize(600, 5000) << QSize(-1, 1010);
        QTest::newRow("too large both ways") << QSize(5000, 5000) << QSize(2000, 1010);
        QTest::newRow("too small both ways") << QSize(50, 20) << QSize(100, 100);
        QTest::newRow("within") << QSize(700, 400) << QSize(-1, -1);
    }
    void storedSizeWithinTheOuterLimits() {
        QFETCH(QSize, client);
        QFETCH(QSize, outer);
        FormFixture f({QStringLiteral("Top2=10"), QStringLiteral("Left2=20"),
                       QStringLiteral("ClientWidth2=%1").arg(client.width()),
                       QStringLiteral("ClientHeight2=%1").arg(client.height())});
        const QString id = QString::number(f.form().winId());
        // The frame as openbox draws it: the outer size less the client area.
        QSize frame;
        QVERIFY(TestSupport::waitFor([&] {
            const QSize o = outerSize(id);
            frame = o - f.form().size();
            return o.isValid();
        }));
        const QSize want(outer.width() > 0 ? outer.width() : client.width() + frame.width(),
                         outer.height() > 0 ? outer.height() : client.height() + frame.height());
        QSize seen;
        QVERIFY2(TestSupport::waitFor([&] { return (seen = outerSize(id)) == want; }),
                 qPrintable(QStringLiteral("outer %1, want %2").arg(text(seen), text(want))));

        // The user cannot make it larger or smaller than the limits either.
        TestSupport::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QStringLiteral("3000"),
                                                     QStringLiteral("1500")});
        QVERIFY2(TestSupport::waitFor([&] { return (seen = outerSize(id)) == QSize(2000, 1010); }),
                 qPrintable(QStringLiteral("outer %1 after growing").arg(text(seen))));
        TestSupport::run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), id, QStringLiteral("10"),
                                                     QStringLiteral("10")});
        QVERIFY2(TestSupport::waitFor([&] { return (seen = outerSize(id)) == QSize(100, 100); }),
                 qPrintable(QStringLiteral("outer %1 after shrinking").arg(text(seen))));
    }
};

QTEST_MAIN(TestWindowFrame)
#include "test_windowframe.moc"
