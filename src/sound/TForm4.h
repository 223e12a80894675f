#pragma once
#include <QDialog>

// The random-sound dialog "ランダム撮影音".
class TForm4 : public QDialog {
    Q_OBJECT
public:
    explicit TForm4(QWidget* owner);
};
