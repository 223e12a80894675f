#pragma once
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The random-sound dialog "ランダム撮影音": the master switch of the random
// sound and the sound folders it draws from. Created once after the main
// window; it reads and writes the main window's fields.
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* owner);

    QCheckBox* chkRND = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chkRND1 = nullptr;
    QCheckBox* chkRND2 = nullptr;
    QCheckBox* chkRND3 = nullptr;
    QCheckBox* chkRND4 = nullptr;
    QPushButton* btnClose = nullptr;

    void FormCreate();
    // Every way of closing the dialog runs this (button, title bar, Esc).
    void FormClose();
    void btnCloseClick();
    void chkRNDClick();

    void done(int result) override;

private:
    void UpdateRndGroup();
    void LoadRndChecks();
};
