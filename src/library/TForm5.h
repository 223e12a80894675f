#pragma once
#include <QDialog>

// The rename dialog.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* owner);
};
