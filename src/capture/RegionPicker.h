#pragma once
// The region picker: a borderless window exactly over the whole virtual
// desktop that shows a frozen picture of it 1:1. The user marks two corners
// by releasing the left button twice (click, move, click); a 3-pixel red band
// follows the pointer in between. Esc, or any other way of closing, cancels.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "capture/OpenPickers.h"

#include <optional>

class QEventLoop;
class ScreenGrabber;

// A rectangle given by its edges; right and bottom are exclusive once normalised.
struct PickerRect {
    int left = 0, top = 0, right = 0, bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    // Left not greater than right and top not greater than bottom.
    PickerRect normalised() const;
    friend bool operator==(const PickerRect&, const PickerRect&) = default;
};

// picture of the picker: the desktop snapshot, drawn pixel for pixel in native
// pixels, and the band drawn over it. The band lives only on the screen; the
// snapshot itself is never drawn into.
class PickerPicture : public QWidget {
    Q_OBJECT
public:
    explicit PickerPicture(QWidget* parent);

    const QImage& picture() const { return picture_; }
    void setPicture(QImage picture);
    // The band from one corner to the other (native pixels), or none.
    void setBand(std::optional<std::pair<QPoint, QPoint>> corners);
    const std::optional<std::pair<QPoint, QPoint>>& band() const { return band_; }
    // The pixels a band covers: a 3-pixel outline centred on the rectangle's edges.
    static QRegion bandRegion(const QPoint& a, const QPoint& b);

signals:
    // Positions in native pixels of the snapshot.
    void mouseUp(Qt::MouseButton button, QPoint pos);
    void mouseMove(QPoint pos);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPoint toNative(const QPointF& logical) const;
    void updateNative(const QRegion& nativeRegion);
    QImage picture_;
    std::optional<std::pair<QPoint, QPoint>> band_;
};

class RegionPicker : public QWidget {
    Q_OBJECT
public:
    enum ModalResult { Open = 0, Marked = 1, Cancelled = 2 };

    // Made without an owner, hidden; nothing is grabbed yet.
    RegionPicker(ScreenGrabber& screen, OpenPickers& openPickers, QWidget* parent = nullptr);
    ~RegionPicker() override;

    // Places the window exactly on the virtual desktop and grabs the desktop
    // into picture. Also used again on a hidden picker for a fresh snapshot.
    void grabDesktop();
    // Shows the picker above every other window with the keyboard focus and
    // runs until the user has marked two points (Marked) or cancelled (Cancelled).
    int showModal();

    const QImage& snapshot() const { return picture_->picture(); }
    // The virtual desktop rectangle the picker covers, in native pixels.
    QRect desktopRect() const { return desktop_; }

    // The result: left/top = the first point, right/bottom = the last reported
    // pointer position at the second click. Not normalised.
    const PickerRect& markedRect() const { return markedRect_; }
    // The frozen picture with the band being marked.
    const PickerPicture& picture() const { return *picture_; }

    // Handlers.
    void prepareForMarking();
    void restoreCursor();
    void keyDown(int key);
    void pictureMouseUp(Qt::MouseButton button, QPoint pos);
    void pictureMouseMove(QPoint pos);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void setModalResult(int result);
    void comeToFront();
    PickerRect markedRect_;
    PickerPicture* picture_ = nullptr;
    QPoint startedAt_;
    QPoint movedTo_;
    bool drawing_ = false;
    int modalResult_ = Open;
    QEventLoop* loop_ = nullptr;
    ScreenGrabber& screen_;
    OpenPickers& openPickers_;
    QRect desktop_;
    bool crossCursorSet_ = false;
    // A message box (or a nested picker) is open over this one.
    bool blockedByBox_ = false;
};
