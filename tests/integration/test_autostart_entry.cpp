// The autostart entry's text: its Exec line read back the way a desktop reads
// it, checked by desktop-file-validate, and started by GLib's launcher.
#include "integration/AutostartEntry.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <optional>

namespace {

// Reads a value of type string back (the escapes \s \n \t \r \\); nullopt on an unknown escape.
std::optional<QString> unescapeStringValue(const QString& value) {
    // Walks the text once. An ordinary character is copied; a backslash takes the following
    // character with it, so "a\\b" in the file gives a single backslash, while an unlisted escape
    // such as "\q" fails the whole value.
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        // The step past the backslash comes before the bounds check. A value ending in a lone
        // backslash stops here instead of reading beyond the last character.
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// Splits an Exec value into the program and its arguments, as a desktop does:
// string escapes first, then the quoting rules, then "%%" as a literal '%'.
// A reserved character outside quotes, a bad escape inside them or a field
// code makes the line invalid (nullopt).
std::optional<QStringList> splitExec(const QString& fileValue) {
    // The two layers have to be undone in this order. A folder named back\slash has its backslash
    // doubled by the quoting and doubled again by the string escapes, so the file holds four: this
    // call leaves two, and the quoted branch below leaves one.
    const auto value = unescapeStringValue(fileValue);
    if (!value)
        return std::nullopt;
    // Blank, double quote and percent are missing here because they have branches of their own.
    // Tab and line feed can turn up as real characters, since the string escapes are already
    // resolved by now.
    const QString reserved = QStringLiteral("\t\n'\\><~|&;$*?#()`");
    QStringList args;
    QString current;
    // inArg records that an argument has begun, even if current is still empty. That is how a
    // quoted empty argument "" ends up in the list instead of vanishing.
    bool inArg = false, quoted = false;
    const QString& v = *value;
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // Tested ahead of the quoting state, so "%%" means the same inside quotes and outside
        // them: both a%%b and "a%%b" give a%b. A single percent, also one at the very end, makes
        // the line invalid.
        if (c == QLatin1Char('%')) {
            if (i + 1 >= v.size() || v[i + 1] != QLatin1Char('%'))
                return std::nullopt;  // a field code: we never write one
            current += QLatin1Char('%');
            ++i;
            inArg = true;
        } else if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                // Inside quotes a backslash may stand before just four characters: double quote,
                // backtick, dollar and backslash. The length test comes first, so a backslash at
                // the end is not followed by a read past the value.
                if (i + 1 >= v.size() || !QStringLiteral("\"`$\\").contains(v[i + 1]))
                    return std::nullopt;
                current += v[++i];
            } else if (c == QLatin1Char('$') || c == QLatin1Char('`')) {
                return std::nullopt;  // must be escaped inside quotes
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ')) {
            // A run of blanks between arguments adds no empty ones, because inArg is cleared after
            // the first. Blanks inside quotes don't get here; the quoted branch keeps them, so "a
            // b" retains both.
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            if (inArg)
                return std::nullopt;  // quotes must enclose a whole argument
            quoted = true;
            inArg = true;
        } else if (reserved.contains(c)) {
            return std::nullopt;
        } else {
            current += c;
            inArg = true;
        }
    }
    // An unclosed quote is an error. Otherwise the last argument still has to be added below, as
    // no blank follows it to do so.
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.append(current);
    return args;
}

QString execLine(const QString& entry) {
    // Gives the text after the first line that starts with "Exec=", still escaped. A raw line feed
    // in the path would cut the value short here, which is why it must be written as \n. Without
    // such a line the result is empty, and splitExec turns that into an empty list, not nullopt.
    for (const QString& line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Exec=")))
            return line.mid(5);
    return {};
}

// Folder names that a desktop could misread if the Exec line were quoted wrongly.
void addAwkwardPaths() {
    // Creates the column as well as the rows, so a data function must call this before it adds
    // rows of its own. The C++ literals carry their own escaping: "back\\slash" is a folder name
    // with one backslash.
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << "bin";
    QTest::newRow("blank") << "My Programs";
    QTest::newRow("two blanks") << "a  b";
    QTest::newRow("single quote") << "Tom's tools";
    QTest::newRow("double quote") << "say \"cheese\"";
    QTest::newRow("dollar") << "$HOME";
    QTest::newRow("dollar brace") << "${PATH}x";
    QTest::newRow("backslash") << "back\\slash";
    QTest::newRow("two backslashes") << "a\\\\b";
    QTest::newRow("backtick") << "`id`";
    QTest::newRow("shell characters") << "a;b&c|d<e>f*g?h#i(j)";
    QTest::newRow("tilde") << "~user";
    QTest::newRow("tab") << "tab\there";
    QTest::newRow("Japanese") << "スクショ 道具";
    QTest::newRow("everything") << "it's \"$1\" \\ `x` ~";
}

}  // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to get its rows. A failing QVERIFY or QCOMPARE returns from the slot at once, so the lines
// after it are skipped for that row.
class TestAutostartEntry : public QObject {
    Q_OBJECT
private slots:
    void quoteArgument_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/Fotomaru" << "/usr/bin/Fotomaru";
        QTest::newRow("switch") << "/min" << "/min";
        // The expected texts show the quoting layer alone, before string escapes are added: /a\b
        // becomes "/a\\b" here, and entryText has to double those backslashes once more.
        QTest::newRow("blank") << "/a b/F" << "\"/a b/F\"";
        QTest::newRow("double quote") << "/a\"b" << "\"/a\\\"b\"";
        QTest::newRow("dollar") << "/a$b" << "\"/a\\$b\"";
        QTest::newRow("backtick") << "/a`b" << "\"/a\\`b\"";
        QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\b\"";
        // A single quote forces the double quotes around the argument but takes no backslash
        // itself, unlike the four characters in the rows above.
        QTest::newRow("single quote") << "/a'b" << "\"/a'b\"";
        QTest::newRow("percent alone needs no quotes") << "/100%/F" << "/100%%/F";
        QTest::newRow("percent in quotes") << "/a b%f" << "\"/a b%%f\"";
        // Without the pair of quotes an empty argument would leave no trace in the line.
        QTest::newRow("empty") << "" << "\"\"";
    }
    void quoteArgument() {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(Autostart::quoteExecArgument(argument), quoted);
    }

    void escapeStringValue_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "abc" << "abc";
        QTest::newRow("backslash") << "a\\b" << "a\\\\b";
        QTest::newRow("controls") << "a\nb\tc\rd" << "a\\nb\\tc\\rd";
        // Just the leading blank becomes \s, because a reader drops blanks after the equals sign.
        // The inner one stays as it is.
        QTest::newRow("leading blank") << " a b" << "\\sa b";
    }
    void escapeStringValue() {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(Autostart::escapeStringValue(value), escaped);
    }

    // The Exec line comes back as exactly two arguments: the path and "/min".
    void execLineSplitsIntoPathAndMin_data() {
        addAwkwardPaths();
        QTest::newRow("percent") << "100%";
        QTest::newRow("field code look-alike") << "a%f b%U";
        QTest::newRow("line feed") << "line\nfeed";
    }
    void execLineSplitsIntoPathAndMin() {
        QFETCH(QString, folder);
        const QString exe = QStringLiteral("/opt/") + folder + QStringLiteral("/Fotomaru");
        const QString entry = Autostart::entryText(exe);
        // The line feed in the pattern ties the match to the start of a line, so a key such as
        // TryExec would not count. execLine looks at the first match alone, hence the demand for
        // exactly one.
        QCOMPARE(entry.count(QStringLiteral("\nExec=")), 1);
        const auto args = splitExec(execLine(entry));
        // Has to come before *args, which must not be read when the optional is empty. On failure
        // the raw line is shown.
        QVERIFY2(args, qPrintable(execLine(entry)));
        QCOMPARE(*args, QStringList({exe, QStringLiteral("/min")}));
    }

    // desktop-file-validate accepts the entry without errors, warnings or hints.
    void entryPassesDesktopFileValidate_data() {
        addAwkwardPaths();
        QTest::newRow("percent") << "100%";
    }
    void entryPassesDesktopFileValidate() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString file = dir.filePath(Autostart::kEntryFileName);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Autostart::entryText(QStringLiteral("/opt/") + folder + QStringLiteral("/Fotomaru")).toUtf8());
        f.close();
        QByteArray out;
        QCOMPARE(TestSupport::run(QStringLiteral("desktop-file-validate"), {file}, &out), 0);
        // Warnings and hints can be printed while the exit code is still 0, so the output must be
        // empty too.
        QVERIFY2(out.trimmed().isEmpty(), out.constData());
    }

    // GLib's launcher (what GNOME's session uses) starts the program at the
    // awkward path with "/min". The program is a small script that records
    // how it was started. (GLib refuses any Exec whose program path holds a
    // '%', because it looks the program up before reading "%%"; that case is
    // covered by the split above.)
    void glibStartsTheProgramWithMin_data() { addAwkwardPaths(); }
    void glibStartsTheProgramWithMin() {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        const QString programDir = dir.filePath(folder);
        QVERIFY(QDir().mkpath(programDir));
        const QString program = programDir + QStringLiteral("/Fotomaru");
        const QString record = dir.filePath(QStringLiteral("started.txt"));
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Records the path it was started by, the number of arguments and then the arguments, one
        // per line. It writes to a temporary name and renames that, so the record file appears
        // complete; the wait below checks merely that it exists.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$0\" \"$#\" \"$@\" > \"$FOTOMARU_RECORD.tmp\"\n"
                     "mv \"$FOTOMARU_RECORD.tmp\" \"$FOTOMARU_RECORD\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const QString entry = dir.filePath(Autostart::kEntryFileName);
        QFile f(entry);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(Autostart::entryText(program).toUtf8());
        f.close();

        // The script learns the record's path through the environment it inherits by way of gio.
        // The variable is removed before the result is checked, because a failed check would leave
        // the function early.
        qputenv("FOTOMARU_RECORD", record.toLocal8Bit());
        QByteArray out;
        const int rc = TestSupport::run(QStringLiteral("gio"), {QStringLiteral("launch"), entry}, &out);
        qunsetenv("FOTOMARU_RECORD");
        QVERIFY2(rc == 0, out.constData());
        // The launcher may return before the script has run, so its exit code does not prove a
        // start.
        QVERIFY(TestSupport::waitFor([&] { return QFile::exists(record); }, 10000));
        QFile r(record);
        QVERIFY(r.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(r.readAll());
        // For /min as the sole argument the script writes three lines: its own path, the count 1,
        // and /min.
        QCOMPARE(text, program + QStringLiteral("\n1\n/min\n"));
    }

    void enabledEntry_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ours") << Autostart::entryText(QStringLiteral("/a/Fotomaru")).toUtf8() << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\n") << false;
        QTest::newRow("hidden with blanks") << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
        QTest::newRow("not hidden") << QByteArray("[Desktop Entry]\nHidden=false\n") << true;
        // Carriage returns at the line ends must not become part of the value, or "false" would
        // not be recognised.
        QTest::newRow("switched off by the session")
            << QByteArray("[Desktop Entry]\r\nX-GNOME-Autostart-enabled=false\r\n") << false;
        QTest::newRow("switched on by the session") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=true\n")
                                                    << true;
        // Only keys in the [Desktop Entry] group count; the same key under an action's group
        // leaves the entry enabled.
        QTest::newRow("hidden in another group")
            << QByteArray("[Desktop Entry]\nName=F\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void enabledEntry() {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        QCOMPARE(Autostart::entryTextEnabled(text), enabled);
    }

    void autostartFolder_data() {
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<QString>("folder");
        QTest::newRow("set") << "/cfg" << "/cfg/autostart";
        QTest::newRow("trailing slash") << "/cfg/" << "/cfg/autostart";
        QTest::newRow("unset") << "" << "/home/u/.config/autostart";
        // The XDG rules declare a relative path invalid, so it is treated as if the variable were
        // unset.
        QTest::newRow("relative is ignored") << "cfg" << "/home/u/.config/autostart";
    }
    void autostartFolder() {
        QFETCH(QString, xdgConfigHome);
        QFETCH(QString, folder);
        QCOMPARE(Autostart::autostartFolderFor(xdgConfigHome, QStringLiteral("/home/u")), folder);
    }
};

QTEST_GUILESS_MAIN(TestAutostartEntry)
#include "test_autostart_entry.moc"
