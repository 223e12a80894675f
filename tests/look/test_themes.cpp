// Colour themes in the running program: the list, the stored theme at start,
// choosing a theme, and that every window really shows it.
#include "look/AppStyle.h"
#include "look/Themes.h"
#include "library/RenameDialog.h"
#include "support/FormFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QStyle>
#include <QtTest>

namespace {

QColor themeButton(const QString& name) {
    return QColor::fromRgb(Themes::baseColours(name)->button);
}

// The colour the X server shows at a point of the main window's own background.
QColor screenColourAt(MainWindow& form) {
    const QPoint p = form.mapToGlobal(QPoint(3, 3));
    return QColor(TestSupport::grabRootDirect().pixel(p));
}

// The platform's own look: the default style and no palette of our own.
bool systemLookInPlace() {
    return !QCoreApplication::testAttribute(Qt::AA_SetPalette) &&
           QApplication::palette().color(QPalette::Button) == QApplication::style()->standardPalette().color(QPalette::Button);
}

void chooseTheme(MainWindow& form, const QString& name) {
    const int index = controlOf<QComboBox>(form, "cmb_Color")->findText(name);
    QVERIFY(index >= 0);
    controlOf<QComboBox>(form, "cmb_Color")->setCurrentIndex(index);
    emit controlOf<QComboBox>(form, "cmb_Color")->activated(index);  // as when the user picks the entry
}

}  // namespace

class TestThemes : public QObject {
    Q_OBJECT
private slots:
    void freshStartAppliesWindows_data() {
        QTest::addColumn<QStringList>("settings");
        QTest::newRow("no settings file") << QStringList{};
        QTest::newRow("empty name") << QStringList{QStringLiteral("sThemeName=")};
    }
    void freshStartAppliesWindows() {
        QFETCH(QStringList, settings);
        // Another theme was in place before: the start puts the system look back.
        TestDialogs quiet;
        Themes::trySetStyle(QStringLiteral("Carbon"), quiet);
        FormFixture f(settings);
        QCOMPARE(f.themeSwitcher().themeName(), QStringLiteral("Windows"));
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->currentText(), QStringLiteral("Windows"));
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->count(), 37);
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->itemText(0), QStringLiteral("Amakrits"));
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->itemText(36), QStringLiteral("Windows10 Dark"));
        QVERIFY(systemLookInPlace());
        QVERIFY(f.dialogs().all.isEmpty());
        f.close();
        QCOMPARE(f.setting(QStringLiteral("sThemeName")), QStringLiteral("Windows"));
    }

    void storedThemeAtStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("applied");   // empty: the system look stays
        QTest::addColumn<QString>("selected");  // empty: no selection
        QTest::addColumn<QString>("message");
        QTest::newRow("known") << "Carbon" << "Carbon" << "Carbon" << "";
        QTest::newRow("with digits and blank") << "Windows10 Dark" << "Windows10 Dark" << "Windows10 Dark" << "";
        QTest::newRow("other letter case") << "onyx BLUE" << "Onyx Blue" << "" << "";
        QTest::newRow("unknown") << "Aero" << "" << "" << "スタイル 'Aero' が見つかりません";
        QTest::newRow("unknown Japanese") << "桜" << "" << "" << "スタイル '桜' が見つかりません";
    }
    void storedThemeAtStart() {
        QFETCH(QString, stored);
        QFETCH(QString, applied);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        FormFixture f({QStringLiteral("sThemeName=") + stored});
        QCOMPARE(f.dialogs().messages, message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(f.themeSwitcher().themeName(), stored);
        QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->currentIndex() < 0, selected.isEmpty());
        if (!selected.isEmpty())
            QCOMPARE(controlOf<QComboBox>(f.form(), "cmb_Color")->currentText(), selected);
        if (applied.isEmpty()) {
            QVERIFY(systemLookInPlace());
        } else {
            QCOMPARE(f.form().palette().color(QPalette::Button), themeButton(applied));
            QVERIFY(TestSupport::waitFor([&] { return screenColourAt(f.form()) == themeButton(applied); }));
        }
        // The name goes back to the file unchanged at close.
        f.close();
        QCOMPARE(f.setting(QStringLiteral("sThemeName")), stored);
    }

    // A choice restyles every window at once and is stored only at close.
    void choosingAThemeRestylesEveryWindow() {
        FormFixture f;
        chooseTheme(f.form(), QStringLiteral("Obsidian"));
        QCOMPARE(f.themeSwitcher().themeName(), QStringLiteral("Obsidian"));
        const QColor obsidian = themeButton(QStringLiteral("Obsidian"));
        const QColor obsidianWindow = QColor::fromRgb(Themes::baseColours(QStringLiteral("Obsidian"))->window);
        // Windows take the new palette as soon as the event loop turns.
        QVERIFY(TestSupport::waitFor([&] {
            return f.form().palette().color(QPalette::Button) == obsidian &&
                   f.randomSoundDialog()->palette().color(QPalette::Window) == obsidianWindow &&
                   f.renameDialog()->palette().color(QPalette::Window) == obsidianWindow;
        }));
        QMessageBox box;
        QCOMPARE(box.palette().color(QPalette::Window), obsidianWindow);
        QVERIFY(TestSupport::waitFor([&] { return screenColourAt(f.form()) == obsidian; }));
        // Hints still come up after 200 ms.
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), AppStyle::kHintPauseMs);
        QVERIFY(f.dialogs().all.isEmpty());
        // Not stored until the window closes.
        QVERIFY(!f.hasSetting(QStringLiteral("sThemeName")));

        // Back to the system look.
        const QColor before = screenColourAt(f.form());
        chooseTheme(f.form(), QStringLiteral("Windows"));
        QVERIFY(systemLookInPlace());
        const QColor system = QApplication::palette().color(QPalette::Button);
        QVERIFY(system != before);
        QVERIFY(TestSupport::waitFor([&] { return screenColourAt(f.form()) == system; }));

        chooseTheme(f.form(), QStringLiteral("Sky"));
        f.close();
        QCOMPARE(f.setting(QStringLiteral("sThemeName")), QStringLiteral("Sky"));
    }

    // A theme change registers the three hotkeys again: stored clashing
    // combinations warn again after each registration, and a hotkey still
    // fires afterwards.
    void themeChangeRegistersHotkeysAgain() {
        const QString clash = QStringLiteral(
            "キーの組み合わせが同じです。\n\r\n\r特に理由が無ければ異なるキーにすることをオススメします。");
        // F12 without a modifier on slots 1 and 3.
        FormFixture f({QStringLiteral("Key1Number=13"), QStringLiteral("Key3Number=13")});
        QCOMPARE(f.dialogs().messages.count(clash), 2);
        chooseTheme(f.form(), QStringLiteral("Carbon"));
        QCOMPARE(f.dialogs().messages.count(clash), 4);
        chooseTheme(f.form(), QStringLiteral("Windows"));
        QCOMPARE(f.dialogs().messages.count(clash), 6);

        // Slot 1 was registered first, so F12 runs its capture.
        QStringList started;
        QObject::connect(&f.hotkeys(), &HotkeyService::pressed, &f.form(),
                         [&](CaptureWay way) { started << captureLabel(way, CaptureTrigger::Key); });
        QCOMPARE(TestSupport::xdotool({QStringLiteral("key"), QStringLiteral("F12")}), 0);
        QVERIFY(TestSupport::waitFor(
            [&] { return !started.isEmpty() && started.last() == QStringLiteral("固定範囲(キー)"); }));
    }

    // Every theme of the list can be chosen and gives its own look.
    void everyListedThemeApplies() {
        FormFixture f(QStringList{}, {}, false);
        QSet<QRgb> buttons;
        for (int i = 0; i < controlOf<QComboBox>(f.form(), "cmb_Color")->count(); ++i) {
            const QString name = controlOf<QComboBox>(f.form(), "cmb_Color")->itemText(i);
            chooseTheme(f.form(), name);
            QCOMPARE(f.themeSwitcher().themeName(), name);
            buttons.insert(QApplication::palette().color(QPalette::Button).rgb());
        }
        QVERIFY(f.dialogs().all.isEmpty());
        QCOMPARE(buttons.size(), 37);
    }
};

QTEST_MAIN(TestThemes)
#include "test_themes.moc"
