#pragma once
#include <QDialog>

#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

// The random sound's choice: the master switch and the sound folders "1".."4"
// it draws from.
struct RandomSoundChoice {
    bool on = false;
    std::array<bool, 4> folders{};
};

// The random-sound dialog "ランダム撮影音" (object name "Form4"): shows a
// choice, lets the user change it, and hands it back when it closes.
class RandomSoundDialog : public QDialog {
    Q_OBJECT
public:
    explicit RandomSoundDialog(QWidget* owner);

    void showChoice(const RandomSoundChoice& choice);
    // Turns the master switch off; the folder choices stay.
    void switchOff();
    RandomSoundChoice choice() const;

    // Shows the dialog modally above its owner window. While it is up the owner
    // is a normal window, so the dialog stays above it; afterwards the owner
    // gets back the style it had.
    void runAboveOwner();

signals:
    // The master switch changed (also from code).
    void switchChanged(bool on);

private:
    void updateFolderGroup();

    QCheckBox* masterSwitch_ = nullptr;
    QGroupBox* folderGroup_ = nullptr;
    std::array<QCheckBox*, 4> folderBoxes_{};
    QPushButton* closeButton_ = nullptr;
};
