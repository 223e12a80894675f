#pragma once
#include <QEvent>
#include <QLineEdit>

// An edit field that reports the focus leaving it and the pointer leaving it.
class ReportingLineEdit : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
signals:
    void exited();
    void mouseLeft();

protected:
    void focusOutEvent(QFocusEvent* e) override {
        QLineEdit::focusOutEvent(e);
        emit exited();
    }
    void leaveEvent(QEvent* e) override {
        QLineEdit::leaveEvent(e);
        if (isEnabled())
            emit mouseLeft();
    }
};
