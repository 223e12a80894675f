// The main window on a real X server with openbox: first start, stored
// geometry, restoring every setting, "/min", the mouse-wheel rule, and the
// editor choice from the keyboard.
#include "app/MainWindow.h"
#include "app/WindowGeometry.h"
#include "app/widgets/ReportingLineEdit.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/ImageListWidget.h"
#include "app/widgets/RadioGroup.h"
#include "support/FormFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using TestSupport::waitFor;
using TestSupport::xdotool;

namespace {

// The window manager's idea of the window's state (1 normal, 3 iconic).
int wmState(QWidget* w) {
    // Asks the X server through xprop instead of Qt, so the answer is what the window manager has
    // really done. 0 means neither state was found, for example before the property is set or when
    // xprop fails.
    QByteArray out;
    TestSupport::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("WM_STATE")}, &out);
    if (out.contains("Iconic"))
        return 3;
    if (out.contains("Normal"))
        return 1;
    return 0;
}

// xdotool moves the pointer in screen coordinates, so the centre is mapped out of the widget's
// own.
QPoint centreOnScreen(QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

}  // namespace

// Each test builds its own FormFixture from settings lines, so no state passes from one to the
// next. Changes that go through the window manager arrive later and are polled with waitFor; a
// fixed wait stands where the expected result is that nothing happens.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void firstStartWithoutSettings() {
        FormFixture f;
        MainWindow& w = f.form();
        // size() leaves out the window manager's frame, while the position below is worked out
        // from the outer size.
        QCOMPARE(w.size(), QSize(946, 442));
        // Centred on the primary work area's size, measured from the screen origin.
        const QRect wa = WindowGeometry::primaryWorkArea();
        // floor and a plain int conversion differ once the window is larger than the work area: a
        // difference of -1 halves to -0.5, which floor takes to -1 and a conversion to 0.
        QCOMPARE(f.program().defaultTop(), int(std::floor(wa.height() / 2.0 - WindowGeometry::kDesignedOuterHeight / 2.0)));
        QCOMPARE(f.program().defaultLeft(), int(std::floor(wa.width() / 2.0 - WindowGeometry::kDesignedOuterWidth / 2.0)));
        // The window manager applies the position some time after the window is shown, so it is
        // polled.
        QVERIFY(waitFor([&] { return w.pos() == QPoint(f.program().defaultLeft(), f.program().defaultTop()); }));
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_XYWH")->text(), QStringLiteral("[X]0 [Y]0 [幅]0 [高]0"));
        QCOMPARE(controlOf<QComboBox>(w, "cb_Timer")->currentText(), QStringLiteral("4"));
        QCOMPARE(controlOf<ReportingLineEdit>(w, "edt_Capa")->text(), QStringLiteral("100"));
        // The switches are off at first, so the fields that belong to them show their default
        // values but cannot be used.
        QVERIFY(!controlOf<ReportingLineEdit>(w, "edt_Capa")->isEnabled());
        QVERIFY(!controlOf<QComboBox>(w, "cmb_Sound")->isEnabled());
        QVERIFY(!controlOf<QComboBox>(w, "cb_Timer")->isEnabled());
        QVERIFY(!controlOf<QCheckBox>(w, "chk_Timer")->isChecked());
        QVERIFY(!f.intervalTimer()->isActive());
        // An id of 0 stands for no registration; the sum covers all three ways in one check.
        QCOMPARE(f.hotkeys().registrationId(CaptureWay::FixedRectangle) + f.hotkeys().registrationId(CaptureWay::MarkedRegion) +
                     f.hotkeys().registrationId(CaptureWay::WholeDesktop),
                 0);
        QCOMPARE(controlOf<QComboBox>(w, "cb_PNGorJPG")->currentText(), QStringLiteral("PNG"));
        QCOMPARE(controlOf<RadioGroup>(w, "rdo_Editor")->itemIndex(), 0);
        QVERIFY(!controlOf<QPushButton>(w, "btn_Editor")->isEnabled());
        QVERIFY(!controlOf<QPushButton>(w, "btn_ExecUO")->isEnabled());
        QCOMPARE(f.themeSwitcher().themeName(), QStringLiteral("Windows"));
        QVERIFY(f.dialogs().all.isEmpty());
        // Nothing is written until something changes or the window closes.
        QVERIFY(!QFile::exists(f.install().settingsPath()));
        // Closing is what first creates the file. It stores the unchanged start width of 946 and
        // the theme name, although the user set neither.
        f.close();
        QCOMPARE(f.setting("ClientWidth2"), QStringLiteral("946"));
        QCOMPARE(f.setting("sThemeName"), QStringLiteral("Windows"));
    }

    void designedLayout() {
        FormFixture f;
        MainWindow& w = f.form();
        QCOMPARE(w.windowTitle(), QStringLiteral("Fotomaru　ver.1.70　　※このアプリはサイズ変更可能です"));
        struct Place {
            QWidget* widget;
            QRect rect;
        };
        // geometry() is relative to the parent widget, so entries for controls inside a group box
        // count from that box, not from the window. GroupBox6 ends at 671 + 267 = 938, which
        // leaves 8 pixels of the 946 wide window.
        const std::vector<Place> places = {
            {controlOf<QGroupBox>(w, "GroupBox1"), QRect(8, 8, 383, 355)},    {controlOf<QGroupBox>(w, "GroupBox3"), QRect(8, 369, 383, 67)},
            {controlOf<QGroupBox>(w, "GroupBox2"), QRect(398, 8, 267, 258)},  {controlOf<QGroupBox>(w, "GroupBox4"), QRect(398, 272, 267, 164)},
            {controlOf<QGroupBox>(w, "GroupBox7"), QRect(671, 8, 267, 164)},  {controlOf<QGroupBox>(w, "GroupBox5"), QRect(671, 178, 267, 88)},
            {controlOf<QGroupBox>(w, "GroupBox6"), QRect(671, 272, 267, 164)}, {controlOf<ImageListWidget>(w, "lb_PicList"), QRect(16, 78, 354, 148)},
            {controlOf<QComboBox>(w, "cb_Key1"), QRect(136, 120, 120, 25)},   {controlOf<QComboBox>(w, "cmb_Sound"), QRect(16, 49, 198, 25)},
            {controlOf<QPushButton>(w, "btn_3Capture10"), QRect(168, 28, 89, 25)}, {controlOf<RadioGroup>(w, "rdo_Editor"), QRect(16, 261, 354, 80)},
        };
        for (const Place& p : places)
            QCOMPARE(p.widget->geometry(), p.rect);
        QCOMPARE(controlOf<QGroupBox>(w, "GroupBox5")->title(), QStringLiteral("[設定６] 撮影音"));
        QVERIFY(controlOf<QGroupBox>(w, "GroupBox1")->font().bold());
        // Qt hands a parent's font down to its children, so a button stays plain inside a bold
        // group only if its own font says so.
        QVERIFY(!controlOf<QPushButton>(w, "btn_Folder")->font().bold());
        // pixelSize() is -1 for a font sized in points, so this also checks that the size was
        // given in pixels and does not follow the screen's resolution.
        QCOMPARE(controlOf<QPushButton>(w, "btn_Folder")->font().pixelSize(), 13);
        QCOMPARE(controlOf<QComboBox>(w, "cmb_Sound")->maxVisibleItems(), 16);
        QCOMPARE(controlOf<QComboBox>(w, "cb_Timer")->count(), 14);
        QCOMPARE(controlOf<ImageListWidget>(w, "lb_PicList")->toolTip(),
                 QStringLiteral("[左ダブルクリック] 画像表示　[右クリック] クリップボードへコピー　"
                                "[Shift＋右クリック] 画像編集　[Shift＋左クリック] ファイル名変更"));
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_Folder")->toolTip(), controlOf<QPushButton>(w, "btn_OpenFolder")->toolTip());
        QCOMPARE(controlOf<QPushButton>(w, "btn_Play")->toolTipDuration(), 10000);
        QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
        QVERIFY(!f.intervalTimer()->isActive());
        // The default entry 4 counts minutes: 4 x 60 x 1000 ms. The interval is set although the
        // timer is not running.
        QCOMPARE(f.intervalTimer()->interval(), 240000);  // recomputed at start-up
        // Tab reaches only the seven designed controls, in their order; the
        // radio group at its checked item.
        const QList<QWidget*> tabbable = {controlOf<ReportingLineEdit>(w, "edt_Capa"), controlOf<RadioGroup>(w, "rdo_Editor")->button(controlOf<RadioGroup>(w, "rdo_Editor")->itemIndex()),
                                          controlOf<QComboBox>(w, "cb_KeyAdd1"), controlOf<QComboBox>(w, "cb_Key1"), controlOf<QComboBox>(w, "cb_KeyAdd2"), controlOf<QComboBox>(w, "cb_Key2"), controlOf<QPushButton>(w, "btn_Play")};
        // Walks through all descendants, so a control added later with Tab focus fails here until
        // it joins the list above. The window() test leaves out widgets that live in windows of
        // their own, such as an open combo box list.
        for (QWidget* child : w.findChildren<QWidget*>()) {
            if (child->window() == &w && (child->focusPolicy() & Qt::TabFocus))
                QVERIFY2(tabbable.contains(child), child->metaObject()->className());
        }
        // The fixed layout does not move on resize.
        w.resize(500, 300);
        // Nothing is expected to move, so there is no condition to poll; the wait gives a wrong
        // layout pass the time to show itself.
        QTest::qWait(100);
        QCOMPARE(controlOf<QGroupBox>(w, "GroupBox6")->geometry(), QRect(671, 272, 267, 164));
    }

    void storedGeometry_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<int>("outerWidth");   // -1: client width as stored
        QTest::addColumn<int>("outerHeight");
        // The stored width is a client width, the limit an outer one: 5000 is cut to 2000
        // including the frame. The settings name Top before Left, whereas QPoint takes x first,
        // hence 20,10.
        QTest::newRow("wide") << QStringList{"Top2=10", "Left2=20", "ClientWidth2=5000", "ClientHeight2=300"}
                              << QPoint(20, 10) << 2000 << -1;
        // The other end of the limits: a stored client height of 20 is raised until the outer
        // height is 100.
        QTest::newRow("low") << QStringList{"Top2=30", "Left2=40", "ClientWidth2=600", "ClientHeight2=20"}
                             << QPoint(40, 30) << -1 << 100;
        QTest::newRow("off screen") << QStringList{"Top2=-5000", "Left2=-5000"} << QPoint(-5000, -5000) << -1 << -1;
    }
    void storedGeometry() {
        QFETCH(QStringList, lines);
        QFETCH(QPoint, pos);
        QFETCH(int, outerWidth);
        QFETCH(int, outerHeight);
        FormFixture f(lines);
        MainWindow& w = f.form();
        // Only the "off screen" row, with -5000, takes this branch; it returns early because its
        // exact position is not predictable.
        if (pos.x() < -1000) {
            // The program places it off-screen as stored; openbox itself keeps a
            // corner of any window reachable, so only the direction is checked.
            QVERIFY(waitFor([&] { return w.pos().x() < 0 && w.pos().y() < 0; }));
            return;
        }
        QVERIFY2(waitFor([&] { return w.pos() == pos; }), qPrintable(QStringLiteral("pos %1,%2").arg(w.pos().x()).arg(w.pos().y())));
        // The frame's size is known only after the window manager has decorated the window, so the
        // outer size is polled as well. -1 skips the check.
        if (outerWidth > 0)
            QVERIFY(waitFor([&] { return w.frameGeometry().width() == outerWidth; }));
        if (outerHeight > 0)
            QVERIFY(waitFor([&] { return w.frameGeometry().height() == outerHeight; }));
    }

    void closeAndRestartRestoresGeometry_data() {
        QTest::addColumn<bool>("minimiseFirst");
        QTest::newRow("normal") << false;
        QTest::newRow("minimised") << true;
    }
    void closeAndRestartRestoresGeometry() {
        QFETCH(bool, minimiseFirst);
        QPoint pos;
        QSize size;
        {
            // The block destroys the first form before the second one starts. Only pos and size,
            // read back from the stored settings, are carried over.
            FormFixture f;
            MainWindow& w = f.form();
            w.move(123, 77);
            w.resize(700, 400);
            // Both changes must have arrived before the close, which would otherwise store the old
            // geometry.
            QVERIFY(waitFor([&] { return w.pos() == QPoint(123, 77) && w.size() == QSize(700, 400); }));
            if (minimiseFirst) {
                // Waiting for the iconic state below makes sure that the close meets a window that
                // is really minimised.
                w.showMinimized();
                QVERIFY(waitFor([&] { return wmState(&w) == 3; }));
            }
            f.close();
            pos = QPoint(f.setting("Left2").toInt(), f.setting("Top2").toInt());
            size = QSize(f.setting("ClientWidth2").toInt(), f.setting("ClientHeight2").toInt());
        }
        // Both rows expect the same numbers: a minimised window has to store its normal geometry,
        // not that of its iconic state.
        QCOMPARE(pos, QPoint(123, 77));
        QCOMPARE(size, QSize(700, 400));
        // The second fixture has an installation of its own, so the values are handed over as
        // settings lines.
        FormFixture restored(QStringList{"Top2=" + QString::number(pos.y()), "Left2=" + QString::number(pos.x()),
                                         "ClientHeight2=" + QString::number(size.height()),
                                         "ClientWidth2=" + QString::number(size.width())});
        QVERIFY(waitFor([&] { return restored.form().pos() == QPoint(123, 77); }));
        QCOMPARE(restored.form().size(), QSize(700, 400));
    }

    void everySettingRestoredAndOnlyHandlersWriteBack() {
        // Declared before the form, so that it is destroyed after it and the image folder lasts as
        // long as the program uses it.
        TestSupport::FakeInstall probe;  // to build a folder path that exists
        const QString folder = probe.makeFolder("images");
        // Several values are out of range on purpose: Key3Number, Key3AddNumber, EditorAppRadio
        // and FolderCapacityEnabled. The checks below show how each is taken, and the Unknown line
        // shows that foreign keys survive.
        const QStringList lines = {
            "blTimerSecMode=1", "Top2=50", "Left2=60", "ClientHeight2=400", "ClientWidth2=900",
            "Folder=" + folder, "X=11", "Y=22", "H=33", "W=44",
            "Key1Number=2", "Key1AddNumber=1", "Key2Number=0", "Key2AddNumber=2", "Key3Number=40", "Key3AddNumber=9",
            "PNGorJPGNumber=1", "TimerNumber=0", "TimerEnabled=1", "SoundEnabled=1", "SoundName=中ラ",
            "FolderCapacityEnabled=2", "FolderCapacitySize=250",
            "ToClipboard1Enabled=1", "ToClipboard2Enabled=0", "ToClipboard3Enabled=1",
            "EditorAppRadio=5", "EditorAppPath=/usr/bin/true", "ExecUOEnabled=1", "ExecUOApp=",
            "chF2RND=0", "chF2RND1=1", "chF2RND2=0", "chF2RND3=1", "chF2RND4=0", "sThemeName=Windows",
            "Unknown=kept",
        };
        FormFixture f(lines);
        MainWindow& w = f.form();
        QVERIFY(f.captureController().timerInSeconds());
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_Timer")->text(), QStringLiteral("秒毎"));
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_Timer")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(f.imageLibrary().imageFolder(), folder);
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_Folder")->text(), folder);
        // The settings list H before W, the label shows the width first: W=44 comes before H=33.
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_XYWH")->text(), QStringLiteral("[X]11 [Y]22 [幅]44 [高]33"));
        // The stored number is a list index, and F1 stands at 2. The same count puts F12 at 13.
        QCOMPARE(controlOf<QComboBox>(w, "cb_Key1")->currentText(), QStringLiteral("F1"));
        QCOMPARE(controlOf<QComboBox>(w, "cb_KeyAdd1")->currentText(), QStringLiteral("Shift"));
        // Key3Number=40 lies past the end of the list, which leaves the box without a selection
        // instead of on some other key. The hotkey side must agree, or a key would be active that
        // the window does not show.
        QCOMPARE(controlOf<QComboBox>(w, "cb_Key3")->currentIndex(), -1);
        QCOMPARE(controlOf<QComboBox>(w, "cb_KeyAdd3")->currentIndex(), -1);
        QCOMPARE(f.hotkeys().selection(CaptureWay::WholeDesktop).key, -1);
        QCOMPARE(controlOf<QComboBox>(w, "cb_PNGorJPG")->currentText(), QStringLiteral("JPG"));
        // TimerNumber is an index too: 0 picks the first entry, "1". In seconds mode this gives
        // 1000 ms, where minutes would give 60000.
        QCOMPARE(controlOf<QComboBox>(w, "cb_Timer")->currentText(), QStringLiteral("1"));
        QVERIFY(controlOf<QCheckBox>(w, "chk_Timer")->isChecked());
        QVERIFY(f.intervalTimer()->isActive());
        QCOMPARE(f.intervalTimer()->interval(), 1000);
        QVERIFY(controlOf<QCheckBox>(w, "chk_Sound")->isChecked());
        QVERIFY(controlOf<QComboBox>(w, "cmb_Sound")->isEnabled());
        // The stored 2 counts as on, as a value other than 0.
        QVERIFY(controlOf<QCheckBox>(w, "chk_Capa")->isChecked());
        QVERIFY(controlOf<ReportingLineEdit>(w, "edt_Capa")->isEnabled());
        QCOMPARE(controlOf<ReportingLineEdit>(w, "edt_Capa")->text(), QStringLiteral("250"));
        QVERIFY(controlOf<QCheckBox>(w, "cb_Key1_ToClipboard")->isChecked());
        QVERIFY(!controlOf<QCheckBox>(w, "cb_Key2_ToClipboard")->isChecked());
        // The stored 5 is beyond the two choices and ends on the second, which in turn enables the
        // button for choosing a program.
        QCOMPARE(controlOf<RadioGroup>(w, "rdo_Editor")->itemIndex(), 1);
        QVERIFY(controlOf<QPushButton>(w, "btn_Editor")->isEnabled());
        // Only the file name of /usr/bin/true is shown, not its path.
        QCOMPARE(controlOf<ClickableLabel>(w, "lbl_Editor")->text(), QStringLiteral("true"));
        QVERIFY(controlOf<QCheckBox>(w, "chk_ExecUO")->isChecked());
        QVERIFY(controlOf<QPushButton>(w, "btn_ExecUO")->isEnabled());
        // The keys count from 1, the array from 0: chF2RND1 and chF2RND3 set entries 0 and 2, and
        // chF2RND2=0 leaves entry 1 off.
        const auto& folders = f.captureSound().randomChoice().folders;
        QVERIFY(folders[0] && folders[2] && !folders[1]);
        // The size cap's notice appeared while the window was being created.
        QVERIFY(f.dialogs().messages.contains(
            QStringLiteral("自動削除機能がオンになりました。\n\r消えて困る画像は保存フォルダから移動しておいてください。\n\r(削除された画像はゴミ箱に入ります)")));
        // Exactly the keys whose handlers ran were written back.
        const QStringList written = {"TimerEnabled", "SoundEnabled", "FolderCapacityEnabled", "ToClipboard1Enabled",
                                     "ToClipboard3Enabled", "EditorAppRadio", "ExecUOEnabled"};
        QCOMPARE(f.setting("FolderCapacityEnabled"), QStringLiteral("1"));  // 2 written back as 1
        QCOMPARE(f.setting("EditorAppRadio"), QStringLiteral("1"));         // 5 written back as 1
        QCOMPARE(f.setting("Unknown"), QStringLiteral("kept"));
        // Each key outside the written list must still hold its exact text, so Key3Number stays 40
        // although its box shows nothing. Restoring a value must not count as a change by the
        // user. section('=', 1) keeps all that follows the first equals sign.
        for (const QString& line : lines) {
            const QString key = line.section('=', 0, 0);
            const QString stored = line.section('=', 1);
            if (!written.contains(key))
                QVERIFY2(f.setting(key) == stored, qPrintable(key));
        }
    }

    void timerNumberOutOfRangeFallsBack() {
        // The list has 14 entries, so 99 is no valid index. The default entry 4 is used in its
        // place, and the box, the controller's value and the interval of 4 minutes have to agree
        // on it.
        FormFixture f(QStringList{"TimerNumber=99"});
        QCOMPARE(controlOf<QComboBox>(f.form(), "cb_Timer")->currentText(), QStringLiteral("4"));
        QCOMPARE(f.captureController().timerEntryValue(), 4);
        QCOMPARE(f.intervalTimer()->interval(), 240000);
    }

    void unreadableSettingsShowErrorAndStillOpen() {
        // A folder where the file should be: it cannot be read.
        FormFixture f([](TestSupport::FakeInstall& install) { QDir().mkpath(install.settingsPath()); });
        // Exactly one message: the failed read is reported once, not for each setting that is
        // asked for.
        QCOMPARE(f.dialogs().errors.size(), 1);
        QVERIFY(f.form().isVisible());
    }

    void startMinimised_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("minimised");
        QTest::newRow("/min") << QStringList{"/min"} << true;
        // The switch is case sensitive, and the next row shows that it counts only as the first
        // argument.
        QTest::newRow("/MIN") << QStringList{"/MIN"} << false;
        QTest::newRow("second") << QStringList{"x", "/min"} << false;
    }
    void startMinimised() {
        QFETCH(QStringList, args);
        QFETCH(bool, minimised);
        FormFixture f(QStringList{}, args);
        // Holds for all rows: even with "/min" the window appears normally and is minimised a
        // moment later.
        QCOMPARE(wmState(&f.form()), 1);  // shown normally first
        // A fixed wait, because two of the rows expect that nothing happens; polling for the
        // iconic state would not serve them.
        QTest::qWait(1500);
        QCOMPARE(wmState(&f.form()) == 3, minimised);
        // The timer must have stopped in either case, or it would minimise a window that the user
        // has opened again.
        QVERIFY(!controlOf<QTimer>(f.form(), "tm_Min")->isActive());
    }

    void mouseWheelRule_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("swallowed");
        QTest::newRow("cb_Key1") << "cb_Key1" << true;
        QTest::newRow("cb_Timer") << "cb_Timer" << true;
        QTest::newRow("cb_Key3") << "cb_Key3" << false;
    }
    void mouseWheelRule() {
        QFETCH(QString, list);
        QFETCH(bool, swallowed);
        // A first start leaves cb_Timer disabled. A disabled list ignores the wheel anyway, so
        // that row would pass without testing the rule.
        FormFixture f(QStringList{"TimerEnabled=1"});
        auto* box = f.form().findChild<QComboBox*>(list);
        QVERIFY(box);
        // Index 3 leaves room on both sides, so a wheel step that gets through changes the index
        // and cannot be lost at the end of the list.
        box->setCurrentIndex(3);
        f.form().activateWindow();
        // The focus is moved away from the list, so that the wheel reaches it only through the
        // pointer's position.
        controlOf<QPushButton>(f.form(), "btn_Play")->setFocus();  // whichever control has the focus
        const QPoint p = centreOnScreen(box);
        xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())});
        QTest::qWait(100);
        xdotool({"click", "5"});  // wheel down
        // For the swallowed rows the index must stay at 3, which only a wait of fixed length can
        // show.
        QTest::qWait(300);
        QCOMPARE(box->currentIndex() == 3, swallowed);
    }

    // From the keyboard, with real key presses: Tab lands on the checked item,
    // the arrow keys change the choice as a click does (the setting is written).
    void editorChoiceFromTheKeyboard_data() {
        QTest::addColumn<int>("stored");
        QTest::newRow("paint checked") << 0;
        QTest::newRow("chosen program checked") << 1;
    }
    void editorChoiceFromTheKeyboard() {
        QFETCH(int, stored);
        FormFixture fx(QStringList{QStringLiteral("EditorAppRadio=") + QString::number(stored)});
        MainWindow& f = fx.form();
        // QCOMPARE returns from the lambda only: a failed key press marks the test as failed, but
        // the test function runs on.
        auto press = [](const char* keys) { QCOMPARE(xdotool({QStringLiteral("key"), QLatin1String(keys)}), 0); };
        auto focusIsOn = [](QWidget* w) { return waitFor([w] { return QApplication::focusWidget() == w; }); };
        QAbstractButton* checked = controlOf<RadioGroup>(f, "rdo_Editor")->button(stored);
        // With two items, 1 - stored is the one not checked: 0 gives 1 and 1 gives 0.
        QAbstractButton* other = controlOf<RadioGroup>(f, "rdo_Editor")->button(1 - stored);
        // The key presses go to whichever window is active, so the form has to be activated before
        // the first one.
        QCOMPARE(xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(f.winId())}), 0);
        QVERIFY(waitFor([&] { return f.isActiveWindow(); }));
        // cb_KeyAdd1 directly follows the radio group in the tab order that designedLayout lists,
        // so one Shift+Tab from here enters the group.
        controlOf<QComboBox>(f, "cb_KeyAdd1")->setFocus(Qt::OtherFocusReason);
        QVERIFY(focusIsOn(controlOf<QComboBox>(f, "cb_KeyAdd1")));

        // Back from the next control in the tab order: the checked item, whichever it is.
        press("shift+Tab");
        QVERIFY(focusIsOn(checked));
        // Down from the first item, up from the second: the other item is chosen and stored.
        press(stored == 0 ? "Down" : "Up");
        QVERIFY(focusIsOn(other));
        QVERIFY(waitFor([&] { return controlOf<RadioGroup>(f, "rdo_Editor")->itemIndex() == 1 - stored; }));
        // The setting is compared at once, without polling: it must be stored by the time the
        // choice has changed.
        QCOMPARE(fx.setting(QStringLiteral("EditorAppRadio")), QString::number(1 - stored));
        // The button belongs to the second item only. Starting from 0 the choice is now 1 and the
        // button is enabled; starting from 1 it is disabled.
        QCOMPARE(controlOf<QPushButton>(f, "btn_Editor")->isEnabled(), stored == 0);
        // Tab leaves the group for the next control; Shift+Tab comes back to the new choice.
        press("Tab");
        QVERIFY(focusIsOn(controlOf<QComboBox>(f, "cb_KeyAdd1")));
        press("shift+Tab");
        QVERIFY(focusIsOn(other));
        // And the arrow the other way takes the choice back.
        press(stored == 0 ? "Up" : "Down");
        // Polls the choice itself, since the stored value and the button checked next depend on
        // it. Both must be back at what the test started with.
        QVERIFY(waitFor([&] { return controlOf<RadioGroup>(f, "rdo_Editor")->itemIndex() == stored; }));
        QCOMPARE(fx.setting(QStringLiteral("EditorAppRadio")), QString::number(stored));
        QCOMPARE(controlOf<QPushButton>(f, "btn_Editor")->isEnabled(), stored == 1);
    }

    void soundListOpensWider() {
        FormFixture f;
        f.form().activateWindow();
        QVERIFY(waitFor([&] { return f.form().isActiveWindow(); }));
        // The closed box is 198 pixels wide, as designedLayout checks, so the opened list has to
        // be at least 99 pixels wider.
        QVERIFY(controlOf<QComboBox>(f.form(), "cmb_Sound")->view()->minimumWidth() >= 297);
    }
};

// With Qt Widgets in use this macro creates a QApplication, which the forms need before any of
// them is built.
QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
