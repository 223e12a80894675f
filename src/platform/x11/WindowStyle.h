#pragma once
// A window's stay-on-top style as the window manager applies it. Changed in
// place through the window manager (EWMH), so the native window is kept with
// everything set on it, such as its class name.
class QWidget;

namespace WindowStyle {

// True when the window manager keeps the shown window above normal windows.
bool isStayOnTop(QWidget* window);
// Asks the window manager to keep the shown window above others, or no longer.
// Does nothing for a window that is not shown.
void setStayOnTop(QWidget* window, bool on);

}  // namespace WindowStyle
