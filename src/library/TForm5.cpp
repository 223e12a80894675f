#include "library/TForm5.h"

TForm5::TForm5(QWidget* owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Form5"));
}
