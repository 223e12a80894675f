#pragma once
// A save worker that cannot go on, as a write that hangs in the kernel (a
// stalled network or USB folder) stops it: the program's save threads (the
// save worker and the encoder's strips, by the names the program gives
// them), stopped with ptrace.
#include "support/TestSupport.h"

#include <QDir>
#include <QList>
#include <QString>

#include <sys/ptrace.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace TestSupport {

inline bool isSaveThread(const QString& commPath) {
    const QByteArray name = TestSupport::readFile(commPath).trimmed();
    return name == "fotomaru-save" || name == "fotomaru-strip";
}

// Stops the program's save worker threads; lets them go on when it goes.
class StalledSaveWorker {
public:
    bool stop(qint64 pid) {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!isSaveThread(tasks + QLatin1Char('/') + tid + QStringLiteral("/comm")))
                continue;
            const pid_t thread = tid.toInt();
            if (::ptrace(PTRACE_SEIZE, thread, nullptr, nullptr) != 0 ||
                ::ptrace(PTRACE_INTERRUPT, thread, nullptr, nullptr) != 0)
                return false;
            int status = 0;
            if (::waitpid(thread, &status, __WALL) != thread)
                return false;
            stopped_ << thread;
        }
        return !stopped_.isEmpty();
    }
    // A stopped thread that the process's end has killed waits for us, its
    // tracer, to take note; until then the process cannot end.
    void reapEnded() {
        for (const pid_t thread : std::as_const(stopped_)) {
            int status = 0;
            ::waitpid(thread, &status, __WALL | WNOHANG);
        }
    }
    void resume() {
        for (const pid_t thread : std::as_const(stopped_))
            ::ptrace(PTRACE_DETACH, thread, nullptr, nullptr);
        stopped_.clear();
    }
    ~StalledSaveWorker() { resume(); }

private:
    QList<pid_t> stopped_;
};

}  // namespace TestSupport
