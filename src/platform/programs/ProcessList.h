#pragma once
#include <QByteArray>
#include <QString>

#include <vector>

// The running processes, read from /proc: for each, the names it goes by.
// A Windows program under Wine shows its Windows file name ("client.exe") as
// its process name and first argument, while its executable is Wine's loader.
struct ProcessNames {
    int pid = 0;
    QString comm;       // /proc/<pid>/comm: the process name, cut by the kernel to 15 bytes
    QString exeName;    // file name of /proc/<pid>/exe; empty when it cannot be read
    QString argv0Name;  // file name of the first argument, after the last '/' or '\'
};

// The names of one process from the raw contents of its /proc entries (comm,
// the exe link's target, cmdline).
ProcessNames processNamesFrom(int pid, const QByteArray& comm, const QString& exeTarget, const QByteArray& cmdline);

// The names of one process; pid 0 when it is gone.
ProcessNames readProcessNames(int pid, const QString& procRoot = QStringLiteral("/proc"));

// Every process visible in `procRoot`. Processes that end while being read are left out.
std::vector<ProcessNames> runningProcesses(const QString& procRoot = QStringLiteral("/proc"));
