#pragma once
#include <QListWidget>
#include <QMouseEvent>

// The image list: reports every mouse-button press (after the list has handled
// it, so a left press has already selected the entry under the pointer) and
// double clicks.
class ImageListWidget : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
signals:
    void mouseDown(Qt::MouseButton button);
    void dblClick();

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton)
            QListWidget::mousePressEvent(e);
        emit mouseDown(e->button());
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        QListWidget::mouseDoubleClickEvent(e);
        if (e->button() == Qt::LeftButton)
            emit dblClick();
    }
};
