#include "sound/TForm4.h"

TForm4::TForm4(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("ランダム撮影音"));
}
