// Every text of every window whole, in every colour theme, with the font the
// program really gets: the main window, the random-sound dialog and the rename
// dialog are walked control by control (see TextFit), and a text made too long
// is caught.
#include "app/MainWindow.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/RadioGroup.h"
#include "look/Themes.h"
#include "library/ImageListing.h"
#include "library/RenameDialog.h"
#include "support/FormFixture.h"
#include "support/TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Labels of a fixed width that show the user's own paths and file names:
// a long one is cut at the right edge by design.
const QStringList kUserDataLabels = {QStringLiteral("lbl_Folder"), QStringLiteral("lbl_Editor"),
                                     QStringLiteral("lbl_ExecUO")};

// Settings that fill the window with the longest texts it shows in use.
QStringList longestContents(const QString& folder) {
    return {QStringLiteral("Folder=") + folder,
            // The widest rectangle label: negative corners of a large desktop.
            QStringLiteral("X=-10240"), QStringLiteral("Y=-10240"), QStringLiteral("W=20480"), QStringLiteral("H=20480"),
            QStringLiteral("EditorAppRadio=1"), QStringLiteral("EditorAppPath=/usr/bin/kolourpaint"),
            QStringLiteral("ExecUOApp=/home/player/.wine/drive_c/Program Files (x86)/Ultima Online/client.exe"),
            QStringLiteral("blTimerSecMode=1")};
}

// Makes one text of the window too long; returns what undoes it.
using Lengthen = std::function<std::function<void()>(QWidget* window)>;

template <class W>
W* child(QWidget* window, const char* name) {
    W* w = window->findChild<W*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Replaces the text of `w` (anything with text() and setText()).
template <class W>
std::function<void()> replaceText(W* w, const QString& longer) {
    const QString before = w->text();
    w->setText(longer);
    return [=] { w->setText(before); };
}

}  // namespace

Q_DECLARE_METATYPE(Lengthen)

class TestTextFit : public QObject {
    Q_OBJECT

    std::unique_ptr<TestSupport::FakeInstall> folderHolder_;
    std::unique_ptr<FormFixture> fixture_;

    QList<QWidget*> windows() { return {&fixture_->form(), fixture_->randomSoundDialog(), fixture_->renameDialog()}; }

    // The lines describing every text of the window that is not whole, each led by the window's name.
    static QStringList problemsIn(QWidget* window, const QList<TextFit::Placement>& placements) {
        QStringList lines;
        for (const QString& line : TextFit::problems(placements))
            lines.append(window->objectName() + QStringLiteral(": ") + line);
        return lines;
    }

private slots:
    void initTestCase() {
        folderHolder_ = std::make_unique<TestSupport::FakeInstall>();
        const QString folder = folderHolder_->makeFolder(QStringLiteral("スクリーンショット"));
        fixture_ = std::make_unique<FormFixture>(longestContents(folder));
        MainWindow& w = fixture_->form();
        // The widest count label: a folder of many images, many gigabytes in all.
        controlOf<ClickableLabel>(w, "lbl_Size")->setText(ImageListing::sizeLabel(99999, Q_INT64_C(999999) * 1048576));
        for (QWidget* dialog : {static_cast<QWidget*>(fixture_->randomSoundDialog()), static_cast<QWidget*>(fixture_->renameDialog())}) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
        }
    }
    void cleanupTestCase() {
        fixture_->randomSoundDialog()->hide();
        fixture_->renameDialog()->hide();
        fixture_.reset();
        folderHolder_.reset();
    }

    void everyTextIsWhole_data() {
        QTest::addColumn<QString>("theme");
        for (const QString& theme : Themes::styleNames())
            QTest::newRow(qPrintable(theme)) << theme;
    }
    void everyTextIsWhole() {
        QFETCH(QString, theme);
        QVERIFY(Themes::trySetStyle(theme, fixture_->dialogs()));
        QCoreApplication::processEvents();
        QStringList lines;
        for (QWidget* window : windows()) {
            const QList<TextFit::Placement> placements = TextFit::measure(window, kUserDataLabels);
            QVERIFY2(!placements.isEmpty(), qPrintable(window->objectName()));
            lines += problemsIn(window, placements);
        }
        for (const QString& line : lines)
            qWarning().noquote() << line;
        QVERIFY2(lines.isEmpty(), qPrintable(QStringLiteral("%1 texts are not whole (listed above)").arg(lines.size())));
    }

    // The walk catches a text made too long, whatever kind of control holds it.
    void tooLongTextIsCaught_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<Lengthen>("lengthen");
        QTest::newRow("check box") << "Form1" << "cb_Key1_ToClipboard" << Lengthen([](QWidget* w) {
            return replaceText(child<QCheckBox>(w, "cb_Key1_ToClipboard"),
                               QStringLiteral("保存と同時に画像をクリップボードへコピーする"));
        });
        QTest::newRow("label running under the drop-down beside it") << "Form1" << "Label4" << Lengthen([](QWidget* w) {
            auto* label = child<QLabel>(w, "Label4");
            auto undo = replaceText(label, QStringLiteral("固定範囲スクショのキー"));
            label->adjustSize();
            return std::function<void()>([=] {
                undo();
                label->adjustSize();
            });
        });
        QTest::newRow("drop-down entry") << "Form1" << "cb_Key1 [closed box]" << Lengthen([](QWidget* w) {
            auto* box = child<QComboBox>(w, "cb_Key1");
            const QString before = box->itemText(0);
            box->setItemText(0, QStringLiteral("キーで撮影しないでおく"));
            return std::function<void()>([=] { box->setItemText(0, before); });
        });
        QTest::newRow("button") << "Form1" << "btn_Capture10" << Lengthen([](QWidget* w) {
            return replaceText(child<QPushButton>(w, "btn_Capture10"), QStringLiteral("10秒たってから撮影"));
        });
        QTest::newRow("radio item running under the button beside it")
            << "Form1" << "rdo_Editor QRadioButton 1" << Lengthen([](QWidget* w) {
                   return replaceText(child<RadioGroup>(w, "rdo_Editor")->button(1), QStringLiteral("任意のアプリ"));
               });
        QTest::newRow("group caption") << "Form4" << "GroupBox1 caption" << Lengthen([](QWidget* w) {
            auto* group = child<QGroupBox>(w, "GroupBox1");
            const QString before = group->title();
            group->setTitle(QStringLiteral("ランダム再生の対象フォルダ"));
            return std::function<void()>([=] { group->setTitle(before); });
        });
        QTest::newRow("dialog button") << "Form5" << "btnCancel" << Lengthen([](QWidget* w) {
            return replaceText(child<QPushButton>(w, "btnCancel"), QStringLiteral("キャンセルする"));
        });
    }
    void tooLongTextIsCaught() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(Lengthen, lengthen);
        QVERIFY(Themes::trySetStyle(Themes::kSystemStyle, fixture_->dialogs()));
        QWidget* target = nullptr;
        for (QWidget* w : windows())
            if (w->objectName() == window)
                target = w;
        QVERIFY(target);
        auto caught = [&] {
            QStringList names;
            for (const TextFit::Placement& p : TextFit::measure(target, kUserDataLabels))
                if (!p.problem.isEmpty())
                    names.append(p.control);
            return names;
        };
        QVERIFY2(!caught().contains(control), "whole before it is made longer");
        const std::function<void()> undo = lengthen(target);
        const QStringList found = caught();
        undo();
        QVERIFY2(found.contains(control), qPrintable(QStringLiteral("caught: ") + found.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestTextFit)
#include "test_textfit.moc"
