// The image list's gestures with the real pointer and keyboard state: view,
// copy to the clipboard (read back with xclip), edit, rename through the
// rename dialog; and the editor choice.
#include "LibraryFixtures.h"
#include "app/widgets/ClickableLabel.h"
#include "app/widgets/RadioGroup.h"
#include "library/RenameDialog.h"
#include "platform/x11/WindowStyle.h"
#include "support/FormFixture.h"
#include "support/TestSupport.h"
#include "support/TestLauncher.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace LibraryTest;

namespace {

// Compared exactly in edit(), so a change to the wording has to be made here too.
const QString kNoEditor = QStringLiteral("指定されたShift+右クリック用アプリが存在しません");
// The breaks are \n\r, in that order, and rename() compares the whole text; writing \r\n here
// would make its failure rows fail.
const QString kRenameFailed = QStringLiteral(
    "ファイル名変更できませんでした\n\r\n\r考えられる理由(例)\n\r・既存のファイル名と重複\n\r"
    "・ファイル名として認められていない文字が含まれていた\n\r・元のファイルが存在しなかった");

// Builds a repeatable picture whose pixels depend on the seed, so two files can be told apart
// after a copy. The mask keeps each channel within 0 to 255. With seed 5, pixel (1, 1) is red 12,
// green 28, blue 6.
QImage pattern(int w, int h, int seed) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 13 + seed * 3) & 255, (x * y + seed) & 255));
    return img;
}

// The clipboard as another program reads it; empty when it offers nothing of that type.
QByteArray clipboardAs(const QString& target) {
    // A separate process has to ask the X server for the data, which proves that the copy is
    // really offered outside this program; QClipboard alone would answer from our own memory.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                          QStringLiteral("clipboard"), QStringLiteral("-t"), target});
    // A start failure gives the same empty result as an empty clipboard.
    if (!xclip.waitForStarted())
        return {};
    // Our own process owns the clipboard: keep answering while xclip asks.
    TestSupport::waitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000);
    if (xclip.exitStatus() != QProcess::NormalExit || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

// With no data the image is null and equals no real picture, so callers can poll with it. Both
// sides of a comparison use Format_RGB32 because QImage equality requires equal formats.
QImage clipboardImage() {
    return QImage::fromData(clipboardAs(QStringLiteral("image/png")), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Answers the rename dialog once it shows: records what it showed, then types
// a name and presses a button ("ok", "cancel") or closes it by its title bar ("close").
struct RenameAnswer {
    RenameAnswer(const QString& typedName, const QString& pressed) : typed(typedName), button(pressed) {}
    QString typed;
    QString button;
    // Set once the dialog has been found open. Waiting only for a hidden dialog would succeed
    // before it had ever appeared.
    bool seen = false;
    // The texts of both fields as the dialog opened, read before anything is typed.
    QString edt0, edt1;
    // The start values are the opposite of what rename() expects, so an answer that never ran
    // cannot pass: mainOnTop starts true, the others false.
    bool dialogOnTop = false, mainOnTop = true, modal = false, readyToType = false;
    QPoint dialogCentre, ownerCentre;
};

// Arms a timer that looks for the dialog every 20 ms and rearms itself until it is up. Call it
// before the click that opens the dialog. Both arguments are captured by reference and must
// outlive the timer; there is no limit on retries here, the callers' waitFor has the time limit.
void answerRenameDialog(RenameAnswer& a, FormFixture& fx) {
    QTimer::singleShot(20, [&a, &fx] {
        QDialog* dialog = fx.renameDialog();
        // Visible is not enough: hasFocus() below is true only in the active window.
        if (!dialog->isVisible() || !dialog->isActiveWindow()) {
            answerRenameDialog(a, fx);
            return;
        }
        QLineEdit* newName = controlOf<QLineEdit>(*dialog, QStringLiteral("edt1"));
        a.seen = true;
        a.edt0 = controlOf<QLineEdit>(*dialog, QStringLiteral("edt0"))->text();
        a.edt1 = newName->text();
        a.dialogOnTop = dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        // Read while the dialog is open, since the main window's style is expected to differ
        // before and after.
        a.mainOnTop = WindowStyle::isStayOnTop(&fx.form());
        a.modal = QApplication::activeModalWidget() == dialog;
        // The new name is ready to be typed over, its extension kept.
        a.readyToType = newName->hasFocus() && newName->selectedText() == QFileInfo(a.edt1).completeBaseName();
        a.dialogCentre = dialog->geometry().center();
        a.ownerCentre = fx.form().geometry().center();
        // Closes without typing, so a.typed plays no part in this path.
        if (a.button == QStringLiteral("close")) {
            dialog->close();
            return;
        }
        // Replaces the whole field, extension included; a typed "memo" therefore really has no
        // extension.
        newName->setText(a.typed);
        // Keys go to the edit field, as they would for a user who has just typed. A button word
        // that is neither a key nor "ok" presses btnCancel.
        if (a.button == QStringLiteral("enter") || a.button == QStringLiteral("escape"))
            QTest::keyClick(newName, a.button == QStringLiteral("enter") ? Qt::Key_Return : Qt::Key_Escape);
        else
            QTest::mouseClick(controlOf<QPushButton>(*dialog, a.button == QStringLiteral("ok") ? QStringLiteral("btnOK")
                                                                                              : QStringLiteral("btnCancel")),
                              Qt::LeftButton);
    });
}

// Asks the X server for the window's state as the window manager sees it, which can lag behind or
// differ from the flag Qt keeps. Without any output the answer is false.
bool onTopForTheWindowManager(QWidget* w) {
    QByteArray out;
    TestSupport::run(QStringLiteral("xprop"),
                     {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_STATE")}, &out);
    return out.contains("_NET_WM_STATE_ABOVE");
}

}  // namespace

// Drives the real form with pointer and keyboard and checks what comes of it: the folder, the
// list, the clipboard, and the launches and messages the fixture records. A case first puts its
// files into folder_, then calls makeForm, because the list is expected to be filled as soon as
// the form exists. init() gives each run a new folder and a known clipboard text, and cleanup()
// removes the folder and restores PATH. The fixture is local to its slot, so the form is gone
// before its folder is.
class TestListActions : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> root_;
    QString folder_;  // with blanks, as a user's folder may have
    // PATH as it was at the start, kept because edit() puts its own folder in front of it.
    QString originalPath_;

    // Starts the form on folder_; extra settings lines follow the Folder line. Launches are
    // recorded, so that a case can read program, arguments and working folder from fx->launcher().
    std::unique_ptr<FormFixture> makeForm(const QStringList& extra = {}) {
        QStringList lines{QStringLiteral("Folder=") + folder_};
        lines += extra;
        FormFixture::Options options;
        options.settingsLines = lines;
        options.recordLaunches = true;
        auto fx = std::make_unique<FormFixture>(options);
        return fx;
    }

private slots:
    void initTestCase() {
        originalPath_ = qEnvironmentVariable("PATH");
        // edit() keeps the original PATH behind its own folder, so an installed program with one
        // of these names could be started where a row expects none. A skip at this point skips
        // every case of the class.
        for (const char* paint : {"kolourpaint", "pinta", "drawing", "gimp"})
            if (!QStandardPaths::findExecutable(QLatin1String(paint)).isEmpty())
                QSKIP("a paint program is installed here; the editing cases assume none");
    }
    void init() {
        root_ = std::make_unique<QTemporaryDir>();
        // The blank and the kana make each path check also cover quoting and encoding.
        folder_ = root_->path() + QStringLiteral("/スクショ 置き場");
        QVERIFY(QDir().mkpath(folder_));
        // A marker: a case that must not copy checks that this text is still there.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    // Qt Test calls this after each row, also after a failed check, so a changed PATH never
    // reaches the next row.
    void cleanup() {
        qputenv("PATH", originalPath_.toLocal8Bit());
        root_.reset();
    }

    // ---- Rename dialog ----

    void renameDialogLayout() {
        auto fx = makeForm();
        QDialog* d = fx->renameDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("Form5"));
        QVERIFY(d->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(d->parentWidget(), &fx->form());
        // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
        QCOMPARE(d->minimumSize(), QSize(409, 94));
        QCOMPARE(d->maximumSize(), QSize(409, 94));
        QCOMPARE(d->font().pixelSize(), 12);
        // For labels the width is a lower bound, since the font may need more room; for the other
        // controls it is exact. The text of edit fields is not compared.
        struct Expected {
            QWidget* w;
            QRect geometry;
            QString text;
        };
        const std::vector<Expected> controls{
            {controlOf<QLabel>(*d, QStringLiteral("Label1")), QRect(8, 7, 58, 15), QStringLiteral("現在の名前")},
            {controlOf<QLabel>(*d, QStringLiteral("Label2")), QRect(8, 36, 55, 15), QStringLiteral("新しい名前")},
            {controlOf<QLineEdit>(*d, QStringLiteral("edt0")), QRect(77, 4, 324, 23), QString()},
            {controlOf<QLineEdit>(*d, QStringLiteral("edt1")), QRect(77, 33, 324, 23), QString()},
            {controlOf<QPushButton>(*d, QStringLiteral("btnCancel")), QRect(245, 62, 75, 25), QStringLiteral("キャンセル")},
            {controlOf<QPushButton>(*d, QStringLiteral("btnOK")), QRect(326, 62, 75, 25), QStringLiteral("変更確定")},
        };
        for (const Expected& c : controls) {
            QCOMPARE(c.w->pos(), c.geometry.topLeft());
            QCOMPARE(c.w->height(), c.geometry.height());
            if (auto* label = qobject_cast<QLabel*>(c.w)) {
                QCOMPARE(label->text(), c.text);
                QVERIFY(label->width() >= c.geometry.width());
                QVERIFY(label->width() >= label->sizeHint().width());  // the text is never cut
                QVERIFY(label->geometry().right() < 77);                // nor under the edit fields
            } else {
                QCOMPARE(c.w->width(), c.geometry.width());
                // Fields and buttons are left out of the Tab order. The control's name is printed
                // on failure, as the loop alone would not tell which one it was.
                QVERIFY2(!(c.w->focusPolicy() & Qt::TabFocus), qPrintable(c.w->objectName()));
                if (auto* b = qobject_cast<QPushButton*>(c.w))
                    QCOMPARE(b->text(), c.text);
            }
        }
    }

    void rename_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("files");   // the folder afterwards
        QTest::addColumn<QStringList>("listed");  // the list afterwards
        QTest::addColumn<bool>("failed");         // the failure message shown
        // The folder is compared in ascending order, the list in descending order, which is why
        // the two lists run in opposite directions.
        const QStringList unchanged{"a.png", "b.png", "sub"};
        const QStringList listedUnchanged{"b.png", "a.png"};
        QTest::newRow("cancel") << "new.png" << "cancel" << unchanged << listedUnchanged << false;
        QTest::newRow("closed by the title bar") << "new.png" << "close" << unchanged << listedUnchanged << false;
        QTest::newRow("escape") << "new.png" << "escape" << unchanged << listedUnchanged << false;
        // "new.png" sorts above "b.png", so the renamed entry moves to the top of the descending
        // list.
        QTest::newRow("enter confirms") << "new.png" << "enter" << QStringList{"b.png", "new.png", "sub"}
                                        << QStringList{"new.png", "b.png"} << false;
        // An empty name counts as giving up: no message appears. The unchanged name in the next
        // row is treated the same way.
        QTest::newRow("empty name") << "" << "ok" << unchanged << listedUnchanged << false;
        QTest::newRow("same name") << "a.png" << "ok" << unchanged << listedUnchanged << false;
        // An existing file is never overwritten: b.png keeps its content "B" and the failure
        // message is shown.
        QTest::newRow("name of another file") << "b.png" << "ok" << unchanged << listedUnchanged << true;
        QTest::newRow("name of a folder") << "sub" << "ok" << unchanged << listedUnchanged << true;
        // The folder "sub" exists, so a move there would have worked; the row shows that a name
        // with a slash is refused and not followed.
        QTest::newRow("into a subfolder") << "sub/a.png" << "ok" << unchanged << listedUnchanged << true;
        QTest::newRow("new name") << "c.png" << "ok" << QStringList{"b.png", "c.png", "sub"}
                                  << QStringList{"c.png", "b.png"} << false;
        // The leading blank is part of the name and sorts below letters, so the entry comes last
        // in the descending list.
        QTest::newRow("as typed, blanks kept") << " 旅 1 .jpg" << "ok" << QStringList{" 旅 1 .jpg", "b.png", "sub"}
                                               << QStringList{"b.png", " 旅 1 .jpg"} << false;
        // The rename itself succeeds, but "memo" is no image name, so the refreshed list leaves it
        // out.
        QTest::newRow("no image extension drops out") << "memo" << "ok" << QStringList{"b.png", "memo", "sub"}
                                                      << QStringList{"b.png"} << false;
    }
    void rename() {
        QFETCH(QString, typed);
        QFETCH(QString, button);
        QFETCH(QStringList, files);
        QFETCH(QStringList, listed);
        QFETCH(bool, failed);
        // One distinct letter per file shows later which content ended up under which name.
        TestSupport::putFile(folder_ + QStringLiteral("/a.png"), "A");
        TestSupport::putFile(folder_ + QStringLiteral("/b.png"), "B");
        QVERIFY(QDir(folder_).mkdir(QStringLiteral("sub")));
        auto fx = makeForm();
        MainWindow& f = fx->form();
        // The list is descending, so row 1, clicked below, is a.png.
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), (QStringList{"b.png", "a.png"}));

        RenameAnswer answer(typed, button);
        // Armed before the click, so that the timer is already running when the modal dialog takes
        // over.
        answerRenameDialog(answer, *fx);
        {
            // Shift with the left button starts a rename. The guard lives until the dialog has
            // closed.
            ShiftHeld shift;
            clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 1));
            // Both conditions are needed: the dialog is hidden before it opens as well as after it
            // closes.
            QVERIFY(TestSupport::waitFor([&] { return answer.seen && !fx->renameDialog()->isVisible(); }, 10000));
        }
        QCOMPARE(answer.edt0, QStringLiteral("a.png"));
        QCOMPARE(answer.edt1, QStringLiteral("a.png"));
        QVERIFY(answer.modal);
        QVERIFY(answer.readyToType);
        QVERIFY(answer.dialogOnTop);
        // The main window must not be on top while the dialog is open, or it could cover it.
        QVERIFY(!answer.mainOnTop);
        // The dialog opens over its owner; the two centres may be up to 59 pixels apart,
        // horizontal and vertical distance added.
        QVERIFY((answer.dialogCentre - answer.ownerCentre).manhattanLength() < 60);
        // The dialog goes on reporting the old name, even after a successful rename.
        QCOMPARE(fx->imageListActions().renameDialog().currentName(), QStringLiteral("a.png"));

        QCOMPARE(filesIn(folder_), files);
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), listed);
        // A refused rename gives exactly one message and, as the next check shows, no entry among
        // the errors.
        QCOMPARE(fx->dialogs().messages, failed ? QStringList{kRenameFailed} : QStringList{});
        QVERIFY(fx->dialogs().errors.isEmpty());
        // The content went with the name, and no other file changed.
        QCOMPARE(TestSupport::readFile(folder_ + QStringLiteral("/b.png")), QByteArray("B"));
        // Whatever name is left besides b.png and the folder belongs to the former a.png, so it
        // must hold "A" in every row.
        for (const QString& name : files)
            if (name != QStringLiteral("b.png") && name != QStringLiteral("sub"))
                QCOMPARE(TestSupport::readFile(folder_ + QLatin1Char('/') + name), QByteArray("A"));
        // The main window kept its normal style.
        QVERIFY(!onTopForTheWindowManager(&f));
    }

    // A main window that was on top is normal during the dialog and on top again afterwards.
    void renameKeepsAnOnTopWindowOnTop() {
        TestSupport::putFile(folder_ + QStringLiteral("/a.png"), "A");
        auto fx = makeForm();
        MainWindow& f = fx->form();
        WindowStyle::setStayOnTop(&f, true);
        // The window manager applies the state in its own time. Waiting here makes sure the window
        // really was on top before the dialog opens.
        QVERIFY(TestSupport::waitFor([&] { return onTopForTheWindowManager(&f); }));
        // The typed text does not matter, since cancel discards it.
        RenameAnswer answer(QString(), QStringLiteral("cancel"));
        answerRenameDialog(answer, *fx);
        {
            ShiftHeld shift;
            clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0));
            QVERIFY(TestSupport::waitFor([&] { return answer.seen && !fx->renameDialog()->isVisible(); }, 10000));
        }
        QVERIFY(!answer.mainOnTop);
        // Polled again, because the state returns some time after the dialog has gone.
        QVERIFY(TestSupport::waitFor([&] { return onTopForTheWindowManager(&f); }));
        // QWidget hides a window when its flags are changed, so the form has to be shown again
        // after switching the style.
        QVERIFY(f.isVisible());
    }

    // A plain left click only selects; nothing opens.
    void leftClickOnlySelects() {
        TestSupport::putFile(folder_ + QStringLiteral("/a.png"), "A");
        auto fx = makeForm();
        MainWindow& f = fx->form();
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0));
        // The selection proves that the click has arrived; without this wait the checks below
        // could pass too early.
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->selectedItems().size() == 1; }));
        // The absence of a dialog cannot be waited for, so it gets a fixed time in which to
        // appear.
        QTest::qWait(200);
        QVERIFY(!fx->renameDialog()->isVisible());
        QCOMPARE(filesIn(folder_), QStringList{"a.png"});
        QVERIFY(fx->dialogs().all.isEmpty());
    }

    // ---- Clipboard ----

    void copyToClipboard_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << "a.png" << QByteArray("PNG");
        QTest::newRow("jpeg") << "b.jpg" << QByteArray("JPEG");
        QTest::newRow("upper-case png") << "C.PNG" << QByteArray("PNG");
        QTest::newRow("upper-case jpeg") << "D.JPG" << QByteArray("JPEG");
    }
    void copyToClipboard() {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString path = folder_ + QLatin1Char('/') + name;
        // The format is given explicitly, so the content is right whatever the case of the
        // extension.
        QVERIFY(pattern(64, 48, 5).save(path, format.constData(), 90));
        TestSupport::putFile(folder_ + QStringLiteral("/zzz.png"), "unused");
        auto fx = makeForm();
        MainWindow& f = fx->form();
        // zzz.png sorts last and so takes row 0 of the descending list, which leaves row 1 for the
        // tested file; 1 - row below is then the other entry.
        const int row = int(entries(controlOf<ImageListWidget>(f, "lb_PicList")).indexOf(name));
        QVERIFY(row >= 0);
        // Select another entry first: the right button copies the entry under the pointer.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 1 - row));
        // The selection has to exist first: with nothing selected, a right click copies nothing.
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->selectedItems().size() == 1; }));
        // Button 3 is the right button in X11 numbering.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), row), 3);
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->currentRow() == row; }));
        // Read back from the file and not taken from pattern(), because JPEG changes the pixels
        // when saving.
        const QImage expected = QImage(path).convertToFormat(QImage::Format_RGB32);
        QImage pasted;
        QVERIFY(TestSupport::waitFor([&] { return (pasted = clipboardImage()) == expected; }, 5000));
        QCOMPARE(pasted.size(), QSize(64, 48));
        // Only a PNG file can be offered as its own bytes under image/png; for JPEG the decoded
        // pixels are compared.
        if (format == "PNG")
            QCOMPARE(clipboardAs(QStringLiteral("image/png")), TestSupport::readFile(path));  // the file's own bytes
        QVERIFY(fx->dialogs().all.isEmpty());
    }

    void copyFollowsTheSelection() {
        QVERIFY(pattern(20, 10, 1).save(folder_ + QStringLiteral("/1.png")));
        QVERIFY(pattern(20, 10, 2).save(folder_ + QStringLiteral("/2.png")));
        // An image name with unreadable content: it is listed like the others and fails only when
        // it is loaded.
        TestSupport::putFile(folder_ + QStringLiteral("/0.png"), "not an image");
        auto fx = makeForm();
        MainWindow& f = fx->form();
        QCOMPARE(entries(controlOf<ImageListWidget>(f, "lb_PicList")), (QStringList{"2.png", "1.png", "0.png"}));
        QClipboard* clipboard = QGuiApplication::clipboard();

        // Nothing selected yet: neither button does anything.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0), 3);
        {
            ShiftHeld shift;
            clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0), 3);
            QTest::qWait(200);
        }
        // The marker text from init() is still there, so neither click has copied anything.
        QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), QByteArray("before"));
        // A right click does not make a first selection either.
        QCOMPARE(controlOf<ImageListWidget>(f, "lb_PicList")->selectedItems().size(), 0);
        QVERIFY(fx->launcher().started.empty());
        QVERIFY(fx->dialogs().all.isEmpty());

        // Selected with the left button, copied with the right one on the empty area below the entries.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 1));
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->currentRow() == 1; }));
        // Five pixels above the lower edge, below the three entries. The copy then takes the
        // selected entry, as none is under the pointer.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), QPoint(20, controlOf<ImageListWidget>(f, "lb_PicList")->viewport()->height() - 5), 3);
        // PNG loses nothing, so the copy can be compared with the generated picture directly.
        QVERIFY(TestSupport::waitFor([&] { return clipboardImage() == pattern(20, 10, 1); }));
        QCOMPARE(controlOf<ImageListWidget>(f, "lb_PicList")->currentRow(), 1);

        // A file that does not load: the clipboard is left empty and the error shown.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 2), 3);
        QVERIFY(TestSupport::waitFor([&] { return fx->dialogs().errors.size() == 1; }));
        // The error names the full path, not only the entry's text.
        QVERIFY(fx->dialogs().errors.first().contains(folder_ + QStringLiteral("/0.png")));
        // The picture copied before must be gone, or a user would paste the wrong image. This is
        // checked inside the process and then through xclip.
        QVERIFY(clipboard->mimeData()->formats().isEmpty());
        QCOMPARE(clipboardAs(QStringLiteral("image/png")), QByteArray());
    }

    // An entry whose extension is neither png nor jpg (in any case) is not copied, silently.
    void otherNamesAreNotCopied() {
        QVERIFY(pattern(8, 8, 1).save(folder_ + QStringLiteral("/a.png")));
        auto fx = makeForm();
        MainWindow& f = fx->form();
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0));
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->currentRow() == 0; }));
        controlOf<ImageListWidget>(f, "lb_PicList")->item(0)->setText(QStringLiteral("a.jpeg"));  // as if the list held such a name
        // The file follows the new name and is still a valid image, so only the extension can be
        // the reason that nothing is copied.
        QVERIFY(QFile::rename(folder_ + QStringLiteral("/a.png"), folder_ + QStringLiteral("/a.jpeg")));
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0), 3);
        QTest::qWait(300);
        QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), QByteArray("before"));
        QVERIFY(fx->dialogs().all.isEmpty());
    }

    // ---- Viewing ----

    void doubleClickOpensTheImage() {
        TestSupport::putFile(folder_ + QStringLiteral("/a.png"), "A");
        TestSupport::putFile(folder_ + QStringLiteral("/b.png"), "B");
        auto fx = makeForm();
        MainWindow& f = fx->form();
        auto& launched = fx->launcher();
        // The last two arguments are the left button and two clicks; row 1 is a.png.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 1), 1, 2);
        QVERIFY(TestSupport::waitFor([&] { return launched.opened.size() == 1; }));
        QCOMPARE(launched.opened, QStringList{folder_ + QStringLiteral("/a.png")});

        // Gone since the listing: nothing opens.
        QVERIFY(QFile::remove(folder_ + QStringLiteral("/b.png")));
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0), 1, 2);
        // Again a fixed wait, since nothing is expected to happen.
        QTest::qWait(300);
        QCOMPARE(launched.opened.size(), 1);
        QVERIFY(fx->dialogs().all.isEmpty());
    }

    // ---- Editing ----

    void edit_data() {
        QTest::addColumn<int>("radio");
        QTest::addColumn<QString>("chosen");  // "" none, "program", "missing", "not-executable"
        QTest::addColumn<bool>("paintInstalled");
        QTest::addColumn<QString>("started");  // "" none (message), "paint", "program"
        QTest::newRow("paint") << 0 << "" << true << "paint";
        QTest::newRow("paint ignores the chosen program") << 0 << "program" << true << "paint";
        // With the paint item selected, the chosen program does not step in: the message appears
        // instead.
        QTest::newRow("no paint program") << 0 << "program" << false << "";
        QTest::newRow("chosen program") << 1 << "program" << false << "program";
        // The same in the other direction: an installed paint program is not used when the chosen
        // one is gone.
        QTest::newRow("chosen program deleted") << 1 << "missing" << true << "";
        // The file exists but lacks execute permission, which counts as no program.
        QTest::newRow("chosen file not a program") << 1 << "not-executable" << true << "";
        QTest::newRow("nothing chosen") << 1 << "" << true << "";
    }
    void edit() {
        QFETCH(int, radio);
        QFETCH(QString, chosen);
        QFETCH(bool, paintInstalled);
        QFETCH(QString, started);
        // A paint program on PATH: the first of the known names, in their order.
        const QString bin = root_->path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        if (paintInstalled) {
            // gimp is written first and also comes first by alphabet, yet pinta is expected below;
            // so neither of those orders decides.
            TestSupport::putFile(bin + QStringLiteral("/gimp"), "#!/bin/sh\n", true);
            TestSupport::putFile(bin + QStringLiteral("/pinta"), "#!/bin/sh\n", true);
        }
        // The test folder goes in front, and the original PATH stays behind it because xclip still
        // has to be found.
        qputenv("PATH", (bin + QLatin1Char(':') + originalPath_).toLocal8Bit());
        // The blank in the path shows that the program is started as one path and not split into
        // words.
        const QString program = root_->path() + QStringLiteral("/my editor/edit");
        QVERIFY(QDir().mkpath(root_->path() + QStringLiteral("/my editor")));
        // "missing" falls through both branches: the setting names this path, but no file is
        // there.
        if (chosen == QStringLiteral("program"))
            TestSupport::putFile(program, "#!/bin/sh\n", true);
        else if (chosen == QStringLiteral("not-executable"))
            TestSupport::putFile(program, "data");
        QVERIFY(pattern(8, 8, 1).save(folder_ + QStringLiteral("/a.png")));
        auto fx = makeForm({QStringLiteral("EditorAppRadio=") + QString::number(radio),
                            QStringLiteral("EditorAppPath=") + (chosen.isEmpty() ? QString() : program)});
        MainWindow& f = fx->form();
        auto& launched = fx->launcher();
        // The entry must be selected first, as Shift with the right button does nothing without a
        // selection.
        clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0));
        QVERIFY(TestSupport::waitFor([&] { return controlOf<ImageListWidget>(f, "lb_PicList")->currentRow() == 0; }));
        {
            ShiftHeld shift;
            clickAt(controlOf<ImageListWidget>(f, "lb_PicList")->viewport(), entryCentre(controlOf<ImageListWidget>(f, "lb_PicList"), 0), 3);
            // Either outcome ends the wait, so a wrong one fails at once in the checks below and
            // not by timeout.
            QVERIFY(TestSupport::waitFor([&] { return !launched.started.empty() || !fx->dialogs().all.isEmpty(); }));
        }
        if (started.isEmpty()) {
            // Exactly one message, and nothing started along with it.
            QCOMPARE(fx->dialogs().messages, QStringList{kNoEditor});
            QVERIFY(launched.started.empty());
            return;
        }
        QVERIFY(fx->dialogs().all.isEmpty());
        QCOMPARE(launched.started.size(), size_t(1));
        const QString expectedProgram = started == QStringLiteral("paint") ? bin + QStringLiteral("/pinta") : program;
        QCOMPARE(launched.started[0].program, expectedProgram);
        // The image's path is one argument, blanks and all; it starts in the image folder.
        QCOMPARE(launched.started[0].arguments, QStringList{folder_ + QStringLiteral("/a.png")});
        // The list hands over the image folder itself, without a trailing slash.
        QCOMPARE(launched.started[0].workingFolder, folder_);
        // Editing copies nothing.
        QCOMPARE(clipboardAs(QStringLiteral("UTF8_STRING")), QByteArray("before"));
    }

    // ---- Editor choice ----

    void storedEditorChoice_data() {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("written");
        QTest::newRow("paint") << 0 << 0 << "0";
        QTest::newRow("chosen program") << 1 << 1 << "1";
        // An index past the last item is brought down to it: 5 becomes 1, and the corrected value
        // is written back.
        QTest::newRow("above the items") << 5 << 1 << "1";
    }
    void storedEditorChoice() {
        QFETCH(int, stored);
        QFETCH(int, index);
        QFETCH(QString, written);
        auto fx = makeForm({QStringLiteral("EditorAppRadio=") + QString::number(stored),
                            QStringLiteral("EditorAppPath=/opt/tools/my-paint")});
        MainWindow& f = fx->form();
        QCOMPARE(controlOf<RadioGroup>(f, "rdo_Editor")->itemIndex(), index);
        QCOMPARE(fx->setting(QStringLiteral("EditorAppRadio")), written);
        // The button and the label belong to the second item and are usable only while it is
        // selected.
        QCOMPARE(controlOf<QPushButton>(f, "btn_Editor")->isEnabled(), index != 0);
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Editor")->isEnabled(), index != 0);
        // The label shows just the file name; the full path is kept and checked next.
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Editor")->text(), QStringLiteral("my-paint"));
        QCOMPARE(fx->imageListActions().editorProgramPath(), QStringLiteral("/opt/tools/my-paint"));
    }

    void choosingTheEditor() {
        auto fx = makeForm();
        MainWindow& f = fx->form();
        // Without a stored choice the paint item applies, so the button starts disabled.
        QVERIFY(!controlOf<QPushButton>(f, "btn_Editor")->isEnabled());
        QAbstractButton* chosenItem = controlOf<RadioGroup>(f, "rdo_Editor")->button(1);
        // Eight pixels from the left edge and at half height, which hits the round mark of the
        // item.
        clickAt(chosenItem, QPoint(8, chosenItem->height() / 2));
        QVERIFY(TestSupport::waitFor([&] { return controlOf<RadioGroup>(f, "rdo_Editor")->itemIndex() == 1; }));
        QVERIFY(controlOf<QPushButton>(f, "btn_Editor")->isEnabled());
        QVERIFY(controlOf<ClickableLabel>(f, "lbl_Editor")->isEnabled());
        // The choice is stored as soon as it is made, not when the program ends.
        QCOMPARE(fx->setting(QStringLiteral("EditorAppRadio")), QStringLiteral("1"));

        const QString program = root_->path() + QStringLiteral("/tools/my paint");
        fx->dialogs().fileAnswers.push_back(program);
        clickWidget(controlOf<QPushButton>(f, "btn_Editor"));
        QVERIFY(TestSupport::waitFor([&] { return fx->imageListActions().editorProgramPath() == program; }));
        QCOMPARE(fx->dialogs().lastFileFilter, QStringLiteral("実行ファイル (*)"));
        // No program had been chosen yet, so the file dialog gets no start folder.
        QCOMPARE(fx->dialogs().lastFileStart, QString());
        QCOMPARE(controlOf<ClickableLabel>(f, "lbl_Editor")->text(), QStringLiteral("my paint"));
        QCOMPARE(fx->setting(QStringLiteral("EditorAppPath")), program);

        // Cancelled: the dialog started in the program's folder and nothing changed.
        fx->dialogs().fileAnswers.push_back(std::nullopt);
        // Called directly, so it has returned before the checks and needs no waiting.
        fx->imageListActions().chooseEditorProgram();
        QCOMPARE(fx->dialogs().lastFileStart, root_->path() + QStringLiteral("/tools"));
        QCOMPARE(fx->imageListActions().editorProgramPath(), program);
        QCOMPARE(fx->setting(QStringLiteral("EditorAppPath")), program);

        QAbstractButton* paintItem = controlOf<RadioGroup>(f, "rdo_Editor")->button(0);
        clickAt(paintItem, QPoint(8, paintItem->height() / 2));
        QVERIFY(TestSupport::waitFor([&] { return controlOf<RadioGroup>(f, "rdo_Editor")->itemIndex() == 0; }));
        QVERIFY(!controlOf<QPushButton>(f, "btn_Editor")->isEnabled());
        QVERIFY(!controlOf<ClickableLabel>(f, "lbl_Editor")->isEnabled());
        QCOMPARE(fx->setting(QStringLiteral("EditorAppRadio")), QStringLiteral("0"));
        // Going back to paint keeps the stored path, so the program is still known when the second
        // item is chosen again.
        QCOMPARE(fx->setting(QStringLiteral("EditorAppPath")), program);
    }
};

// Creates a full application with widgets. It needs an X11 display with a window manager, since
// clicks, focus and the on-top state are real.
QTEST_MAIN(TestListActions)
#include "test_listactions.moc"
