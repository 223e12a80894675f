/*
 * Turns settings text into an ordered list of sections and lines, answers lookups and edits on
 * that list, and writes it back as one complete file. Loading passes the bytes through decode()
 * and parse(); after that, reads go through findLine() and writes through writeString(). A null
 * `raw` marks a line as a key with a value, and lookups, edits and output all test it. Edits stay
 * in memory until updateFile() serialises the list with toBytes() and replaces the file.
 */
#include "settings/IniFile.h"

#include "platform/FotomaruError.h"
#include "settings/SettingsFileCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// UTF-8 whatever the file says; one byte-order mark at the start is skipped,
// anything after it is text (a second one stays a character).
QString decode(const QByteArray& bytes) {
    const QByteArrayView body = bytes.startsWith("\xEF\xBB\xBF") ? QByteArrayView(bytes).sliced(3) : QByteArrayView(bytes);
    // The mark was already cut off by hand, so the decoder is told to convert an initial one: by
    // default it would swallow a second mark as well.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(body);
}

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {
    // A missing file arrives here as empty bytes and parses to no sections, so every later read
    // gives its default.
    parse(decode(SettingsFileCheck::read(path_)));
}

IniFile IniFile::fromBytes(const QByteArray& bytes, QString path) {
    IniFile ini;
    ini.path_ = std::move(path);
    ini.parse(decode(bytes));
    return ini;
}

// Fills the preamble and sections of a freshly made object. The index below starts empty and knows
// nothing of sections already present, so a second call on the same object would add duplicates.
void IniFile::parse(const QString& text) {
    // Lines end with CR LF, LF or a lone CR.
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    // Section names by their case-folded form, so that a damaged file with a
    // great many headers still reads in linear time.
    QHash<QString, std::size_t> sectionIndex;
    // Stays null until the first header, which is how lines ahead of any section are told apart.
    Section* current = nullptr;
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            const QString folded = name.toCaseFolded();
            auto it = sectionIndex.constFind(folded);
            // A header seen before, in whatever case, leads back to its first section. "[System]"
            // and a later "[SYSTEM]" therefore merge under the first spelling.
            if (it == sectionIndex.constEnd()) {
                it = sectionIndex.insert(folded, sections_.size());
                sections_.push_back(Section{name, {}});
            }
            // The index holds positions, not pointers, because push_back() may move the sections.
            // This pointer is taken after the insertion and is replaced at the next header, before
            // it could be used stale.
            current = &sections_[*it];
            continue;
        }
        if (!current) {
            preamble_.append(line);
            continue;
        }
        // Only the first "=" splits the line: "a = b=c" gives the name "a" and the value "b=c". A
        // line without one goes into `raw`, which is never null there because empty lines were
        // skipped above.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->lines.push_back(Line{{}, {}, line});
        else
            current->lines.push_back(Line{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), {}});
    }
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    for (const Section& s : sections_)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

// The first match wins when a key occurs twice in a section. The `raw` test keeps verbatim lines,
// whose name is empty, from matching an empty key.
const IniFile::Line* IniFile::findLine(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Line& l : s->lines)
        if (l.raw.isNull() && sameName(l.name, key))
            return &l;
    return nullptr;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findLine(section, key) != nullptr;
}

// The default stands in for a missing key only; a key present with nothing after "=" gives its
// empty value.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Line* l = findLine(section, key);
    return l ? l->value : def;
}

// Works in three steps: sign, base prefix, then digits, with `value` written only on success. The
// sign comes before the prefix, so "-$10" is -16 while "$-10" is rejected.
bool IniFile::parseInteger(const QString& text, int* value) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty())
        return false;
    // The digits are checked by hand because toULongLong() is more lenient: it would accept
    // another sign or a second "0x" here. Characters beyond ASCII are swapped for 'z', which is no
    // hex digit, since isxdigit() is only defined for unsigned char values and EOF.
    for (QChar c : t) {
        const bool ok = base == 10 ? (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                                   : std::isxdigit(c.unicode() < 128 ? c.toLatin1() : 'z');
        if (!ok)
            return false;
    }
    bool ok = false;
    const qulonglong magnitude = t.toULongLong(&ok, base);
    if (!ok)
        return false;
    qint64 result;
    if (base == 16) {
        // Hexadecimal is read as a 32-bit pattern, so $FFFFFFFF is -1.
        if (magnitude > 0xFFFFFFFFull)
            return false;
        result = static_cast<qint32>(static_cast<quint32>(magnitude));
    } else {
        // The bound is one above INT32_MAX so that "-2147483648" gets through. The same digits
        // without the minus pass here and fail the range check at the end.
        if (magnitude > 0x80000000ull)
            return false;
        result = static_cast<qint64>(magnitude);
    }
    // 64 bits hold every negation: "-$80000000" becomes +2147483648 without overflow and is then
    // rejected below as out of range.
    if (negative)
        result = -result;
    if (result < INT32_MIN || result > INT32_MAX)
        return false;
    *value = static_cast<int>(result);
    return true;
}

// A value that is not a number counts as missing, so damaged text such as "12px" gives `def`, not
// 12.
int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Line* l = findLine(section, key);
    int value = 0;
    if (l && parseInteger(l->value, &value))
        return value;
    return def;
}

// Goes through the integer form, so "2" and "-1" are true, while the word "true" is not a number
// and gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    // A line break inside a value would end the line early and turn the rest
    // into other keys of the file: such a value cannot be stored.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        throw FotomaruError(QStringLiteral("改行を含む値は設定ファイルに保存できません: %1").arg(key));
    Section* s = findSection(section);
    if (!s) {
        sections_.push_back(Section{section, {}});
        s = &sections_.back();
    }
    // Changes the first match, the same line findLine() reads, so a value written is the value
    // read back even when the key is duplicated. Trimming matches what parse() would do to the
    // stored text.
    for (Line& l : s->lines) {
        if (l.raw.isNull() && sameName(l.name, key)) {
            l.value = value.trimmed();
            return;
        }
    }
    s->lines.push_back(Line{key, value.trimmed(), {}});
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s)
        return;
    // Removes every match, not just the first; otherwise a later duplicate would become the value
    // that reads return.
    std::erase_if(s->lines, [&](const Line& l) { return l.raw.isNull() && sameName(l.name, key); });
}

// Output is normalised, not a copy of the input: "key = 1" comes out as "key=1". With no content
// at all the result is just the three bytes of the byte-order mark, which decode() skips on the
// next load.
QByteArray IniFile::toBytes() const {
    QString text;
    for (const QString& line : preamble_)
        text += line + QStringLiteral("\r\n");
    for (const Section& s : sections_) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Line& l : s.lines)
            text += (l.raw.isNull() ? l.name + QLatin1Char('=') + l.value : l.raw) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void IniFile::updateFile() const {
    const QString name = QFileInfo(path_).fileName();
    // Builds the exception but leaves the throw to the caller, so each exit stays visible as a
    // throw.
    auto fail = [&](const QString& reason) {
        return FotomaruError(QStringLiteral("設定ファイルを保存できません: %1\n\r%2").arg(name, reason));
    };
    // A read-only settings file stays as it is, even where the folder would
    // allow replacing it.
    const QByteArray native = QFile::encodeName(path_);
    struct stat st {};
    // A failing stat(), as for a file that does not exist yet, skips the permission checks and
    // leaves any error to the save below.
    if (::stat(native.constData(), &st) == 0) {
        if (::access(native.constData(), W_OK) != 0)
            throw fail(systemError(errno));
        if ((st.st_mode & 0222) == 0)  // read-only for everyone, even where root could replace it
            throw fail(systemError(EACCES));
    }
    QSaveFile file(path_);
    // If no temporary file can be created in the folder, open() must fail; writing straight into
    // the settings file could leave it half written.
    file.setDirectWriteFallback(false);
    // Unbuffered: a full disk fails the write itself. Through the buffer the
    // failure only comes at the final flush, where the save file let it pass
    // and put an empty file in place of the settings.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw fail(file.errorString());
    const QByteArray bytes = toBytes();
    // A short write counts as a failure too. The reason is fetched before cancelWriting(), while
    // it still describes the failed write.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw fail(reason);
    }
    // Only here does the new content take the old file's place; each throw above leaves the old
    // file untouched.
    if (!file.commit())
        throw fail(file.errorString());
}
