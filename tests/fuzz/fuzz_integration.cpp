// Fuzz target: the system integration's parsers and writers of outside text.
// Theme names are ordered by the logical comparison (any names a style list may
// hold); the autostart entry quotes the executable's path, whatever folder it
// lies in, and reads entries that other programs may have written; process
// names come from /proc of any process. Each is checked against the rules it
// follows, so a wrong answer aborts like a crash does.
//
// The first byte picks the part, the rest is its input; NUL bytes separate texts.
#include "integration/AutostartEntry.h"
#include "integration/LogicalCompare.h"
#include "platform/programs/ProcessList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

int sign(int v) {
    return (v > 0) - (v < 0);
}

QStringList texts(const QByteArray& bytes, int most) {
    QStringList out;
    for (const QByteArray& part : bytes.split('\0').mid(0, most))
        out.append(QString::fromUtf8(part));
    return out;
}

// A comparison that sorts must be an order: reflexive, antisymmetric, transitive.
void fuzzLogicalOrder(const QByteArray& bytes) {
    QStringList s = texts(bytes, 3);
    while (s.size() < 3)
        s.append(QString());
    for (const QString& a : s) {
        check(logicalCompare(a, a) == 0);
        for (const QString& b : s) {
            check(sign(logicalCompare(a, b)) == -sign(logicalCompare(b, a)));
            for (const QString& c : s)
                if (logicalCompare(a, b) <= 0 && logicalCompare(b, c) <= 0)
                    check(logicalCompare(a, c) <= 0);
        }
    }
    QStringList sorted = s;
    sortLogically(sorted);
    for (qsizetype i = 1; i < sorted.size(); ++i)
        check(logicalCompare(sorted[i - 1], sorted[i]) <= 0);
}

// The Exec value read back as a desktop reads it: the string escapes first,
// then the quoting into arguments, then "%%" as a literal "%". Any other field
// code, or a reserved character outside quotes, makes it unreadable.
bool readExec(const QString& value, QStringList* args) {
    QString v;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar n = value[++i];
            if (n == QLatin1Char('s'))
                v += QLatin1Char(' ');
            else if (n == QLatin1Char('n'))
                v += QLatin1Char('\n');
            else if (n == QLatin1Char('t'))
                v += QLatin1Char('\t');
            else if (n == QLatin1Char('r'))
                v += QLatin1Char('\r');
            else if (n == QLatin1Char('\\'))
                v += QLatin1Char('\\');
            else
                return false;
        } else if (value[i] == QLatin1Char('\\')) {
            return false;
        } else {
            v += value[i];
        }
    }
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    qsizetype i = 0;
    while (i < v.size()) {
        if (v[i] == QLatin1Char(' ')) {
            ++i;
            continue;
        }
        QString arg;
        if (v[i] == QLatin1Char('"')) {
            ++i;
            bool closed = false;
            while (i < v.size()) {
                const QChar c = v[i++];
                if (c == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                if (c == QLatin1Char('\\')) {
                    if (i >= v.size() || !QStringLiteral("\"`$\\").contains(v[i]))
                        return false;
                    arg += v[i++];
                } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')) {
                    return false;
                } else {
                    arg += c;
                }
            }
            if (!closed || (i < v.size() && v[i] != QLatin1Char(' ')))
                return false;
        } else {
            while (i < v.size() && v[i] != QLatin1Char(' ')) {
                if (reserved.contains(v[i]))
                    return false;
                arg += v[i++];
            }
        }
        QString plain;
        for (qsizetype k = 0; k < arg.size(); ++k) {
            if (arg[k] == QLatin1Char('%')) {
                if (k + 1 >= arg.size() || arg[k + 1] != QLatin1Char('%'))
                    return false;
                ++k;
            }
            plain += arg[k];
        }
        args->append(plain);
    }
    return true;
}

void fuzzExec(const QByteArray& bytes) {
    QStringList args = texts(bytes, 4);
    args.append(QStringLiteral("/min"));
    const QString value = Autostart::execValue(args);
    QStringList read;
    check(readExec(value, &read));
    check(read == args);
    // The whole entry keeps the value on its one line.
    const QStringList lines = Autostart::entryText(args.first()).split(QLatin1Char('\n'));
    check(lines.size() == 7 && lines[6].isEmpty());
    check(lines[4] == QStringLiteral("Exec=") + Autostart::execValue({args.first(), QStringLiteral("/min")}));
}

// Another program's entry: never a crash, and a "Hidden=true" in the main group always wins.
void fuzzEntryText(const QByteArray& bytes) {
    (void)Autostart::entryTextEnabled(bytes);
    check(!Autostart::entryTextEnabled("[Desktop Entry]\nHidden=true\n" + bytes));
}

void fuzzProcessNames(const QByteArray& bytes) {
    const QList<QByteArray> parts = bytes.split('\x01');
    const QByteArray comm = parts.value(0), cmdline = parts.value(2);
    const QString exe = QString::fromUtf8(parts.value(1));
    const ProcessNames p = processNamesFrom(42, comm, exe, cmdline);
    check(p.pid == 42);
    check(!p.argv0Name.contains(QLatin1Char('/')) && !p.argv0Name.contains(QLatin1Char('\\')));
    check(!p.exeName.contains(QLatin1Char('/')));
    check(!p.comm.endsWith(QLatin1Char('\n')) || comm.endsWith("\n\n"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 4) {
    case 0:
        fuzzLogicalOrder(rest);
        break;
    case 1:
        fuzzExec(rest);
        break;
    case 2:
        fuzzEntryText(rest);
        break;
    case 3:
        fuzzProcessNames(rest);
        break;
    }
    return 0;
}
