#pragma once
#include <QString>

class QWidget;

// One instance per user session: an exclusive lock on a file named "Fotomaru"
// in the session's runtime folder, held for the life of the process.
class SingleInstanceLock {
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // True when another process holds the lock. A lock that cannot be made at
    // all counts as not held: the program then starts as the first instance.
    bool heldByAnother() const { return heldByAnother_; }

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
};

// Gives a top-level window its X class name (WM_CLASS), by which a second
// instance finds it.
void setWindowClassName(QWidget* window, const char* instanceName, const char* className);

// The second instance's path: finds the top-level window of that class on the
// display, brings it back from minimised to normal and to the front, and waits
// (bounded) until that is done. Returns false when no such window exists.
bool restoreRunningInstance(const char* className);
