/*
 * Builds, writes, checks and removes the desktop entry that starts the program at logon. entryPath
 * picks the one place that entryEnabled, writeEntry and removeEntry work on, and it is worked out
 * from the environment at each call, with nothing cached. The text flows from entryText through
 * execValue, which quotes each argument and then escapes the joined line. Failures to write or
 * remove surface as FotomaruError, while a missing or unreadable entry just counts as off.
 */
#include "integration/AutostartEntry.h"

#include "platform/FotomaruError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Characters that make an Exec argument need quotes.
const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
// Characters escaped with a backslash inside a quoted argument.
const QString kEscapedInQuotes = QStringLiteral("\"`$\\");

QString fileError(const QString& path, const QString& reason) {
    // Both values go in with one arg call, so a path that itself holds "%2" is not replaced by the
    // reason.
    return QStringLiteral("自動実行の設定を保存できません: %1\n\r%2").arg(path, reason);
}

}  // namespace

namespace Autostart {

QString quoteExecArgument(const QString& argument) {
    // An empty argument is quoted too, otherwise it would vanish between the blanks of the joined
    // line.
    bool needsQuotes = argument.isEmpty();
    for (const QChar c : argument)
        needsQuotes = needsQuotes || kReserved.contains(c);
    QString out;
    if (needsQuotes)
        out += QLatin1Char('"');
    for (const QChar c : argument) {
        // With quotes, /my $app becomes "/my \$app"; escapeStringValue later doubles that
        // backslash.
        if (needsQuotes && kEscapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        out += c;
        // The percent sign does not call for quotes itself, so it is doubled with or without them:
        // /a%b becomes /a%%b.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
    }
    if (needsQuotes)
        out += QLatin1Char('"');
    return out;
}

QString escapeStringValue(const QString& value) {
    QString out;
    // Each input character is looked at once, so a backslash added here is not escaped again. Only
    // a blank at index 0 needs "\s", because a reader skips blanks after the equals sign.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString execValue(const QStringList& commandLine) {
    QStringList quoted;
    for (const QString& argument : commandLine)
        quoted.append(quoteExecArgument(argument));
    // Quoting comes first because a reader undoes the two layers in reverse. The argument /a\b is
    // quoted to "/a\\b" and written as "/a\\\\b".
    return escapeStringValue(quoted.join(QLatin1Char(' ')));
}

QString entryText(const QString& executable) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Version=1.4\n"
                          "Name=Fotomaru\n"
                          "Exec=%1\n"
                          "Terminal=false\n")
        .arg(execValue({executable, QStringLiteral("/min")}));
}

bool entryTextEnabled(const QByteArray& text) {
    bool inMainGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Every group header sets this afresh, so a Hidden key inside another group is
            // ignored.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inMainGroup || eq < 0)
            continue;
        // Trimming both sides accepts "Hidden = true". A commented line gives the key "#Hidden"
        // and matches nothing.
        const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    // Text without either key, even empty text, counts as switched on.
    return true;
}

QString autostartFolderFor(const QString& xdgConfigHome, const QString& home) {
    // A relative value is not a valid config home and is ignored.
    const QString configHome =
        !xdgConfigHome.isEmpty() && QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : home + QStringLiteral("/.config");
    // cleanPath removes doubled slashes: "/cfg/" gives "/cfg/autostart".
    return QDir::cleanPath(configHome + QStringLiteral("/autostart"));
}

QString entryPath() {
    return autostartFolderFor(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath()) + QLatin1Char('/') +
           kEntryFileName;
}

bool entryEnabled() {
    QFile f(entryPath());
    // isFile follows links, so a link to a file counts, but a broken link or a folder does not.
    if (!QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    return entryTextEnabled(f.readAll());
}

void writeEntry(const QString& executable) {
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw FotomaruError(fileError(path, QStringLiteral("フォルダを作成できません")));
    // The bytes go to a temporary file, and the old entry stays in place until commit renames the
    // new one over it.
    QSaveFile file(path);
    // Unbuffered, and every step checked: a full disk must fail the write, not
    // leave an empty entry in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw FotomaruError(fileError(path, file.errorString()));
    const QByteArray bytes = entryText(executable).toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // The reason is taken before cancelWriting, so that the message tells of the failed write
        // itself.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FotomaruError(fileError(path, reason));
    }
    if (!file.commit())
        throw FotomaruError(fileError(path, file.errorString()));
}

void removeEntry() {
    const QString path = entryPath();
    // With nothing there the call simply returns, so switching off twice is no error.
    const QFileInfo info(path);
    // Only a file (or a link, even a broken one) in the entry's place is ours to remove.
    if (!info.isFile() && !info.isSymLink())
        return;
    QFile file(path);
    // For a link, this deletes the link and leaves its target alone.
    if (!file.remove())
        throw FotomaruError(QStringLiteral("自動実行の設定を削除できません: %1\n\r%2").arg(path, file.errorString()));
}

}  // namespace Autostart
