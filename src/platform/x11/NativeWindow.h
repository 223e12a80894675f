#pragma once
#include <QRect>
#include <QWindow>

class QWidget;

// Window operations that must happen in native X pixels or in a set order
// with the X server, done on the same connection that Qt uses for the window.
namespace NativeWindow {

// Moves and sizes a top-level window to an exact rectangle of the virtual
// desktop in native pixels (Qt's own geometry is scaled on high-DPI set-ups).
void setNativeGeometry(QWidget* window, const QRect& nativeRect);
// Gives the keyboard focus to a shown window that the window manager does
// not manage, so that it gets the keys even when another program had them.
void takeKeyboardFocus(QWidget* window);
// The window that has the keyboard focus now (0 for none or the pointer root).
WId keyboardFocus();
// After `ours` was hidden: gives the keyboard focus back to `previous` (the
// window that had it before, a game for instance) unless someone else has
// taken it meanwhile or `previous` is gone.
void returnKeyboardFocus(WId previous, WId ours);
// Stacks a window above every other window, or below all of them.
void raiseToTop(QWidget* window);
void lowerToBottom(QWidget* window);
// Sends every pending request and waits until the X server has handled them,
// so that a window hidden or minimised just before is really off the screen
// for the server (a grab made next no longer sees it).
void syncWithServer();

}  // namespace NativeWindow
