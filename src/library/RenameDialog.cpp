#include "library/RenameDialog.h"

#include "look/AppStyle.h"
#include "platform/x11/WindowStyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace {

// None of the dialog's input controls is a tab stop: they take the focus by click only.
template <class W>
W* place(W* w, QWidget* parent, const char* name, int x, int y, int width, int height) {
    w->setParent(parent);
    w->setObjectName(QLatin1String(name));
    w->setFont(AppStyle::uiFont(12));
    w->setGeometry(x, y, width, height);
    return w;
}

}  // namespace

RenameDialog::RenameDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    setFont(AppStyle::uiFont(12));
    setFixedSize(409, 94);
    setSizeGripEnabled(false);

    currentLabel_ = place(new QLabel(QStringLiteral("現在の名前")), this, "Label1", 8, 7, 58, 15);
    newLabel_ = place(new QLabel(QStringLiteral("新しい名前")), this, "Label2", 8, 36, 55, 15);
    // The labels size themselves to their text, as wide as the font needs.
    for (QLabel* l : {currentLabel_, newLabel_})
        l->resize(std::max(l->width(), l->sizeHint().width()), l->height());
    currentEdit_ = place(new QLineEdit, this, "edt0", 77, 4, 324, 23);
    newEdit_ = place(new QLineEdit, this, "edt1", 77, 33, 324, 23);
    cancelButton_ = place(new QPushButton(QStringLiteral("キャンセル")), this, "btnCancel", 245, 62, 75, 25);
    okButton_ = place(new QPushButton(QStringLiteral("変更確定")), this, "btnOK", 326, 62, 75, 25);
    for (QWidget* w : std::initializer_list<QWidget*>{currentEdit_, newEdit_, cancelButton_, okButton_})
        w->setFocusPolicy(Qt::ClickFocus);
    // Enter confirms, Escape cancels.
    cancelButton_->setAutoDefault(false);
    okButton_->setAutoDefault(false);
    okButton_->setDefault(true);

    connect(okButton_, &QPushButton::clicked, this, &RenameDialog::confirm);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

QString RenameDialog::askNewName(const QString& current) {
    currentName_ = current;
    newName_.clear();
    // Changed through the window manager, so the owner's native window (and
    // its class name, by which a second start finds it) stays as it is.
    QWidget* owner = parentWidget();
    const bool ownerWasOnTop = owner && WindowStyle::isStayOnTop(owner);
    if (ownerWasOnTop)
        WindowStyle::setStayOnTop(owner, false);
    exec();
    if (ownerWasOnTop)
        WindowStyle::setStayOnTop(owner, true);
    return newName_;
}

void RenameDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        showNames();
}

void RenameDialog::showNames() {
    currentEdit_->setText(currentName_);
    newEdit_->setText(currentName_);
    // Ready to type over the name, its extension kept.
    newEdit_->setFocus(Qt::OtherFocusReason);
    const qsizetype dot = currentName_.lastIndexOf(QLatin1Char('.'));
    newEdit_->setSelection(0, int(dot > 0 ? dot : currentName_.size()));
}

void RenameDialog::confirm() {
    newName_ = newEdit_->text();
    accept();
}
