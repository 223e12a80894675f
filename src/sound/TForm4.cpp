/*
 * Edits the random-sound settings directly in the main window's fields through Form1. The
 * constructor builds the controls and loads them from those fields. The master switch is written
 * back on each change, the folder choices only when the dialog closes, through done() and
 * FormClose(). With Form1 null the dialog still works but loads and stores nothing.
 */
#include "sound/TForm4.h"

#include "app/AppStyle.h"
#include "app/TForm1.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace {

// Check boxes here are left out of the tab order but still take a click.
QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption, int x, int y, int w, int h) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(x, y, w, h);
    box->setFocusPolicy(Qt::ClickFocus);
    return box;
}

}  // namespace

TForm4::TForm4(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("ランダム撮影音"));
    // A fixed dialog frame: title and close button only, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(AppStyle::uiFont(13));
    setFixedSize(161, 146);

    chkRND = checkBox(this, "chkRND", QStringLiteral("ランダム撮影音"), 5, 4, 108, 17);
    GroupBox1 = new QGroupBox(QStringLiteral("ランダム再生対象フォルダ"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(8, 28, 145, 78);
    GroupBox1->setEnabled(false);
    chkRND1 = checkBox(GroupBox1, "chkRND1", QStringLiteral("1"), 31, 26, 30, 17);
    chkRND2 = checkBox(GroupBox1, "chkRND2", QStringLiteral("2"), 87, 26, 30, 17);
    chkRND3 = checkBox(GroupBox1, "chkRND3", QStringLiteral("3"), 31, 49, 30, 17);
    chkRND4 = checkBox(GroupBox1, "chkRND4", QStringLiteral("4"), 87, 49, 30, 17);
    btnClose = new QPushButton(QStringLiteral("閉じる"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setGeometry(96, 113, 57, 25);

    // The master switch runs its handler on every change, also from code.
    connect(chkRND, &QCheckBox::toggled, this, [this] { chkRNDClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    // Comes last because loading the switch can run chkRNDClick(), which uses the group and all
    // four folder boxes.
    FormCreate();
}

void TForm4::FormCreate() {
    LoadRndChecks();
    // Loading a switch that is off changes nothing in the fresh box and so emits no signal; this
    // call disables the folder boxes in that case.
    UpdateRndGroup();
}

void TForm4::LoadRndChecks() {
    if (!Form1)
        return;
    chkRND->setChecked(Form1->chF2RND);
    chkRND1->setChecked(Form1->chF2RND1);
    chkRND2->setChecked(Form1->chF2RND2);
    chkRND3->setChecked(Form1->chF2RND3);
    chkRND4->setChecked(Form1->chF2RND4);
}

void TForm4::chkRNDClick() {
    UpdateRndGroup();
}

// Also reached when the main window unchecks chkRND from code, so chF2RND follows the box at once,
// without waiting for the dialog to close.
void TForm4::UpdateRndGroup() {
    const bool on = chkRND->isChecked();
    if (Form1)
        Form1->chF2RND = on;
    GroupBox1->setEnabled(on);
    // Each box is set individually, in both directions, because one disabled by its own call would
    // not come back with the group.
    for (QCheckBox* folder : {chkRND1, chkRND2, chkRND3, chkRND4})
        folder->setEnabled(GroupBox1->isEnabled());
}

void TForm4::btnCloseClick() {
    // For a visible dialog, close() leads through reject() to done(), so the fields are stored
    // there and not here.
    close();
}

void TForm4::FormClose() {
    if (!Form1)
        return;
    Form1->chF2RND = chkRND->isChecked();
    Form1->chF2RND1 = chkRND1->isChecked();
    Form1->chF2RND2 = chkRND2->isChecked();
    Form1->chF2RND3 = chkRND3->isChecked();
    Form1->chF2RND4 = chkRND4->isChecked();
}

// Accepting, rejecting and closing the visible dialog all meet here. Storing before the base call
// means the fields are current when finished() is emitted and exec() returns; the main window
// saves them to the settings right after exec().
void TForm4::done(int result) {
    FormClose();
    QDialog::done(result);
}
