/*
 * Collects the names of running processes from a folder laid out like /proc. runningProcesses()
 * picks the numeric folders, readProcessNames() fetches the raw contents of each, and
 * processNamesFrom() works on those values alone, without reading any file. A pid of 0 marks a
 * process that could not be read, and the listing drops it.
 */
#include "platform/programs/ProcessList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

bool readWhole(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    *out = f.readAll();
    return true;
}

}  // namespace

ProcessNames processNamesFrom(int pid, const QByteArray& comm, const QString& exeTarget, const QByteArray& cmdline) {
    ProcessNames p;
    p.pid = pid;
    QByteArray name = comm;
    if (name.endsWith('\n'))
        name.chop(1);
    p.comm = QString::fromUtf8(name);

    // The link of an executable that was deleted or replaced ends in " (deleted)".
    QString exe = exeTarget;
    const QString deleted = QStringLiteral(" (deleted)");
    if (exe.endsWith(deleted))
        exe.chop(deleted.size());
    p.exeName = exe.isEmpty() ? QString() : QFileInfo(exe).fileName();

    // Arguments in cmdline are separated by NUL bytes, so the first argument ends at the first
    // one.
    const QString argv0 = QString::fromUtf8(cmdline.left(cmdline.indexOf('\0')));
    // For C:\Games\client.exe no '/' is found: lastIndexOf() gives -1, mid(0) keeps the text
    // whole, and the next step cuts it to client.exe.
    QString base = argv0.mid(argv0.lastIndexOf(QLatin1Char('/')) + 1);
    p.argv0Name = base.mid(base.lastIndexOf(QLatin1Char('\\')) + 1);
    return p;
}

ProcessNames readProcessNames(int pid, const QString& procRoot) {
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    QByteArray comm, cmdline;
    if (!readWhole(dir + QStringLiteral("/comm"), &comm))
        return {};
    // A failed read leaves cmdline empty; only an unreadable comm counts as a process that is
    // gone.
    readWhole(dir + QStringLiteral("/cmdline"), &cmdline);
    // Another user's process hides its executable: its name and arguments still tell.
    const QString exeTarget = QFile::symLinkTarget(dir + QStringLiteral("/exe"));
    return processNamesFrom(pid, comm, exeTarget, cmdline);
}

std::vector<ProcessNames> runningProcesses(const QString& procRoot) {
    std::vector<ProcessNames> out;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isPid = false;
        const int pid = entry.toInt(&isPid);
        if (!isPid || pid <= 0)
            continue;
        ProcessNames p = readProcessNames(pid, procRoot);
        if (p.pid != 0)
            out.push_back(std::move(p));
    }
    return out;
}
