/*
 * Modal rename dialog that trades names with the main window through the global Form1. Each time
 * it opens, showEvent() has FormShow() load tName0 into both edits. Confirming stores the typed
 * text in tName1, while cancelling writes nothing, so the caller must clear tName1 before exec()
 * to tell the two apart.
 */
#include "library/TForm5.h"

#include "app/AppStyle.h"
#include "app/TForm1.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// None of the dialog's input controls is a tab stop: they take the focus by click only.
template <class W>
W* place(W* w, QWidget* parent, const char* name, int x, int y, int width, int height) {
    // The parent owns the control from here on and deletes it.
    w->setParent(parent);
    w->setObjectName(QLatin1String(name));
    w->setFont(AppStyle::uiFont(12));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace

TForm5::TForm5(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    setFont(AppStyle::uiFont(12));
    // Positions below are absolute and fit this size: btnOK ends at 326 + 75 = 401, leaving 8
    // pixels on the right.
    setFixedSize(409, 94);
    setSizeGripEnabled(false);

    Label1 = place(new QLabel(QStringLiteral("現在の名前")), this, "Label1", 8, 7, 58, 15);
    Label2 = place(new QLabel(QStringLiteral("新しい名前")), this, "Label2", 8, 36, 55, 15);
    // The labels size themselves to their text, as wide as the font needs.
    for (QLabel* l : {Label1, Label2})
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    edt0 = place(new QLineEdit, this, "edt0", 77, 4, 324, 23);
    edt1 = place(new QLineEdit, this, "edt1", 77, 33, 324, 23);
    btnCancel = place(new QPushButton(QStringLiteral("キャンセル")), this, "btnCancel", 245, 62, 75, 25);
    btnOK = place(new QPushButton(QStringLiteral("変更確定")), this, "btnOK", 326, 62, 75, 25);
    for (QWidget* w : std::initializer_list<QWidget*>{edt0, edt1, btnCancel, btnOK})
        w->setFocusPolicy(Qt::ClickFocus);
    // Enter confirms, Escape cancels.
    btnCancel->setAutoDefault(false);
    // An auto-default button would take Enter while focused; with both off, Enter stays with btnOK
    // even after a click on btnCancel.
    btnOK->setAutoDefault(false);
    btnOK->setDefault(true);

    connect(btnOK, &QPushButton::clicked, this, &TForm5::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TForm5::btnCancelClick);
}

void TForm5::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore after minimising; refilling
    // then would wipe what the user has typed.
    if (!e->spontaneous())
        FormShow();
}

void TForm5::FormShow() {
    const QString current = Form1 ? Form1->tName0 : QString();
    edt0->setText(current);
    edt1->setText(current);
    // Ready to type over the name, its extension kept.
    edt1->setFocus(Qt::OtherFocusReason);
    const qsizetype dot = current.lastIndexOf(QLatin1Char('.'));
    // "a.b.png" has its last dot at 3, so "a.b" is selected. With no dot (-1) or only a leading
    // one (0), the whole name is.
    edt1->setSelection(0, int(dot > 0 ? dot : current.size()));
}

void TForm5::btnOKClick() {
    // Stored before accept(), so the name is in place when exec() returns to the caller.
    if (Form1)
        Form1->tName1 = edt1->text();
    accept();
}

void TForm5::btnCancelClick() {
    reject();
}
