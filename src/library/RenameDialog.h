#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The rename dialog ("Form5"): shows an image's current name and hands back
// the new one ("変更確定"); "キャンセル" or the title bar's close hands back
// nothing. Made once with the main window, shown modally for each rename.
class RenameDialog : public QDialog {
    Q_OBJECT
public:
    explicit RenameDialog(QWidget* owner);

    // Shows the dialog for `current` and waits; the name typed, or empty when
    // cancelled. The owner window is a normal window meanwhile and gets its
    // own style back afterwards.
    QString askNewName(const QString& current);
    // The name the dialog was last asked to change.
    QString currentName() const { return currentName_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void showNames();
    void confirm();

    QLabel* currentLabel_ = nullptr;
    QLabel* newLabel_ = nullptr;
    QLineEdit* currentEdit_ = nullptr;
    QLineEdit* newEdit_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QString currentName_;
    QString newName_;
};
