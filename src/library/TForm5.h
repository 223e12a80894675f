#pragma once
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The rename dialog: shows the main window's tName0 and hands the new name
// back in tName1 ("変更確定"); "キャンセル" or the title bar's close leaves
// tName1 empty. Made once at start-up, shown modally for each rename.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* owner);

    void FormShow();
    void btnOKClick();
    void btnCancelClick();

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edt0 = nullptr;
    QLineEdit* edt1 = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
