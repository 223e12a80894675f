// What the user reads about the desktop's answer to the capture keys: the
// keys it did not bind or bound elsewhere; an answer that names no key at all
// (KDE Plasma 5.27 for a program without an application id) says where the
// keys are bound instead of calling each one "not bound".
#include "platform/wayland/PortalShortcutNotice.h"

#include <QtTest>

using Binding = GlobalShortcutsPortal::Binding;

class TestPortalShortcutNotice : public QObject {
    Q_OBJECT
private slots:
    void notice_data() {
        QTest::addColumn<QList<Binding>>("bindings");
        QTest::addColumn<QStringList>("says");
        QTest::addColumn<QStringList>("saysNot");
        const Binding print{1, "Print", "Print", true}, region{2, "SHIFT+Print", "SHIFT+Print", true};
        QTest::newRow("all bound as asked") << QList<Binding>{print, region} << QStringList() << QStringList();
        QTest::newRow("one refused") << QList<Binding>{print, {2, "SHIFT+Print", "", false}}
                                     << QStringList{"SHIFT+Print: 割り当てられていません"} << QStringList{"知らせて"};
        QTest::newRow("one moved") << QList<Binding>{{1, "Print", "ALT+Print", true}, region}
                                   << QStringList{"ALT+Print"} << QStringList{"not bound"};
        QTest::newRow("none reported") << QList<Binding>{{1, "Print", "", false}, {2, "SHIFT+Print", "", false}}
                                       << QStringList{"知らせてきませんでした", "システム設定 → ショートカット"}
                                       << QStringList{"not bound", "割り当てられていません"};
    }
    void notice() {
        QFETCH(QList<Binding>, bindings);
        QFETCH(QStringList, says);
        QFETCH(QStringList, saysNot);
        const QString text = portalShortcutNotice(bindings);
        QCOMPARE(text.isEmpty(), says.isEmpty());
        for (const QString& part : says)
            QVERIFY2(text.contains(part), qPrintable(text));
        for (const QString& part : saysNot)
            QVERIFY2(!text.contains(part), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestPortalShortcutNotice)
#include "test_portalshortcutnotice.moc"
