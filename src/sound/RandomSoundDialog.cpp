/*
 * Builds and runs a small modal dialog that edits a RandomSoundChoice. A caller puts a choice in
 * with showChoice(), shows the dialog with runAboveOwner() and then reads the result with
 * choice(); in between, the check boxes themselves hold the state. Toggling the master switch
 * first updates the folder boxes and then emits switchChanged.
 */
#include "sound/RandomSoundDialog.h"

#include "look/AppStyle.h"
#include "platform/x11/WindowStyle.h"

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

RandomSoundDialog::RandomSoundDialog(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("ランダム撮影音"));
    // A fixed dialog frame: title and close button only, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFont(AppStyle::uiFont(13));
    setFixedSize(161, 146);

    masterSwitch_ = checkBox(this, "chkRND", QStringLiteral("ランダム撮影音"), 5, 4, 108, 17);
    folderGroup_ = new QGroupBox(QStringLiteral("ランダム再生対象フォルダ"), this);
    folderGroup_->setObjectName(QStringLiteral("GroupBox1"));
    folderGroup_->setGeometry(8, 28, 145, 78);
    folderGroup_->setEnabled(false);
    folderBoxes_ = {checkBox(folderGroup_, "chkRND1", QStringLiteral("1"), 31, 26, 30, 17),
                    checkBox(folderGroup_, "chkRND2", QStringLiteral("2"), 87, 26, 30, 17),
                    checkBox(folderGroup_, "chkRND3", QStringLiteral("3"), 31, 49, 30, 17),
                    checkBox(folderGroup_, "chkRND4", QStringLiteral("4"), 87, 49, 30, 17)};
    closeButton_ = new QPushButton(QStringLiteral("閉じる"), this);
    closeButton_->setObjectName(QStringLiteral("btnClose"));
    closeButton_->setGeometry(96, 113, 57, 25);

    // The master switch tells its owner on every change, also from code.
    connect(masterSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        updateFolderGroup();
        emit switchChanged(on);
    });
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::close);
    updateFolderGroup();
}

// Setting the master box first means that a change of it emits switchChanged before the folder
// boxes are updated, so a slot that calls choice() at that moment still reads the previous
// folders.
void RandomSoundDialog::showChoice(const RandomSoundChoice& choice) {
    masterSwitch_->setChecked(choice.on);
    for (std::size_t k = 0; k < folderBoxes_.size(); ++k)
        folderBoxes_[k]->setChecked(choice.folders[k]);
    // Needed when the master box already had this value, because setChecked() then emits no
    // toggled signal to refresh the group.
    updateFolderGroup();
}

void RandomSoundDialog::switchOff() {
    masterSwitch_->setChecked(false);
}

RandomSoundChoice RandomSoundDialog::choice() const {
    RandomSoundChoice c;
    c.on = masterSwitch_->isChecked();
    for (std::size_t k = 0; k < folderBoxes_.size(); ++k)
        c.folders[k] = folderBoxes_[k]->isChecked();
    return c;
}

void RandomSoundDialog::runAboveOwner() {
    QWidget* owner = parentWidget();
    // Read before the style is touched, so only an owner that was on top is put back there;
    // without an owner no style changes.
    const bool wasOnTop = owner && WindowStyle::isStayOnTop(owner);
    if (wasOnTop)
        WindowStyle::setStayOnTop(owner, false);
    exec();
    if (wasOnTop)
        WindowStyle::setStayOnTop(owner, true);
}

void RandomSoundDialog::updateFolderGroup() {
    folderGroup_->setEnabled(masterSwitch_->isChecked());
    // A box disabled by its own setEnabled(false) stays disabled when the group is enabled again,
    // so the loop has to run for both states, after the group is set.
    for (QCheckBox* folder : folderBoxes_)
        folder->setEnabled(folderGroup_->isEnabled());
}
