#pragma once
#include <QString>

class QWidget;

// One instance per desktop session: an exclusive lock on a file named after
// the program and the display, in the user's private runtime folder
// (privateRuntimeFolder(), which all of a user's sessions share, a local and
// a remote one alike, and where the command socket lies too), held for the
// life of the process.
// The lock file's name: `base`, "-" and the display as DISPLAY names it, the
// screen number and the local socket's "unix" left out (":0", ":0.0" and
// "unix:0" are one display); just `base` without a display.
QString instanceLockName(const QString& base, const QByteArray& display);

class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // True when another process holds the lock.
    bool heldByAnother() const { return heldByAnother_; }
    // Lets the lock go before the end: the program is closing (its window is
    // gone) and only finishes what it began, so a new start may run at once.
    void release();
    // Why the lock could not be made at all (no private folder for it, or
    // the file cannot be opened there); empty when it was taken or is held
    // by another. The program then refuses to start and says so.
    QString whyUnavailable() const { return whyUnavailable_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
    QString whyUnavailable_;
};

// Gives a top-level window its X class name (WM_CLASS), by which a second
// instance finds it.
void setWindowClassName(QWidget* window, const char* instanceName, const char* className);

// The second instance's path: finds the top-level window of that class on the
// display (waiting up to `waitMs` for it to appear, as the first instance may
// still be starting), brings it back from minimised to normal and to the
// front, and waits (bounded) until that is done. Returns false when no such
// window exists on this display.
bool restoreRunningInstance(const char* className, int waitMs);
