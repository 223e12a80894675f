// Fuzz target: the image list's parsers of outside text. File names come from
// whatever lies in the image folder, the cap from whatever is typed in its
// field, new names from the rename dialog. Each result is checked against a
// plain reference, so a wrong answer aborts like a crash does.
//
// The first byte picks the part, the rest is its input; where two texts are
// needed, a NUL byte separates them.
#include "library/FileRename.h"
#include "library/ImageListing.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The wildcard match by the book: a table of prefix matches, one UTF-16 unit
// per step, letter case folded.
bool referenceMatch(const QString& name, const QString& pattern) {
    const qsizetype n = name.size(), m = pattern.size();
    std::vector<char> row(size_t(n + 1), 0), next(size_t(n + 1), 0);
    row[0] = 1;
    for (qsizetype j = 0; j < m; ++j) {
        const QChar p = pattern[j];
        std::fill(next.begin(), next.end(), 0);
        if (p == QLatin1Char('*')) {
            char any = 0;
            for (qsizetype i = 0; i <= n; ++i) {
                any = char(any | row[size_t(i)]);
                next[size_t(i)] = any;
            }
        } else {
            for (qsizetype i = 1; i <= n; ++i)
                next[size_t(i)] = char(row[size_t(i - 1)] &&
                                       (p == QLatin1Char('?') || p.toCaseFolded() == name[i - 1].toCaseFolded()));
        }
        row.swap(next);
    }
    return row[size_t(n)] != 0;
}

// The cap field by the book: blanks around, an optional sign, one or more
// ASCII digits, a value in the 32-bit range.
bool referenceCapacity(const QString& text, int* value) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    if (i == t.size())
        return false;
    long long magnitude = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = std::min<long long>(magnitude * 10 + (c - u'0'), 1LL << 40);
    }
    const long long v = negative ? -magnitude : magnitude;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = int(v);
    return true;
}

void fuzzCapacity(const QString& text) {
    int expected = 0;
    const bool valid = referenceCapacity(text, &expected);
    const auto parsed = ImageListing::parseCapacity(text);
    check(parsed.has_value() == valid);
    if (valid)
        check(*parsed == expected);
}

void fuzzPattern(const QByteArray& bytes) {
    const qsizetype split = bytes.indexOf('\0');
    const QString name = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString pattern = split < 0 ? QStringLiteral("*.png") : QString::fromUtf8(bytes.mid(split + 1));
    check(ImageListing::matchesPattern(name, pattern) == referenceMatch(name, pattern));
}

void fuzzSort(const QByteArray& bytes) {
    QStringList names;
    for (const QByteArray& part : bytes.split('\0'))
        names.append(QString::fromUtf8(part));
    if (names.size() > 64)
        return;
    static const QLocale locales[] = {QLocale(QLocale::Japanese, QLocale::Japan),
                                      QLocale(QLocale::English, QLocale::UnitedStates), QLocale::c()};
    for (const QLocale& locale : locales) {
        QStringList sorted = names;
        ImageListing::sortByCollation(sorted, locale);
        // The same names, in one order whatever order they came in.
        QStringList reversed(names.crbegin(), names.crend());
        ImageListing::sortByCollation(reversed, locale);
        check(sorted == reversed);
        QStringList a = sorted, b = names;
        a.sort();
        b.sort();
        check(a == b);
    }
}

void fuzzSizeLabel(const QByteArray& bytes) {
    qint64 total = 0;
    int count = 0;
    std::memcpy(&total, bytes.constData(), std::min<size_t>(sizeof total, size_t(bytes.size())));
    if (bytes.size() > qsizetype(sizeof total))
        std::memcpy(&count, bytes.constData() + sizeof total,
                    std::min<size_t>(sizeof count, size_t(bytes.size()) - sizeof total));
    const QString label = ImageListing::sizeLabel(count, total, QLocale(QLocale::English, QLocale::UnitedStates));
    const QString head = QStringLiteral("(") + QString::number(count) + QStringLiteral("枚、画像サイズ合計");
    check(label.startsWith(head) && label.endsWith(QStringLiteral("MB)")));
    QString number = label.mid(head.size(), label.size() - head.size() - 3);
    // Exactly three decimals, the integer part grouped by threes.
    const qsizetype point = number.indexOf(QLatin1Char('.'));
    check(point > 0 && number.size() - point == 4);
    const QStringList groups = number.left(point).split(QLatin1Char(','));
    for (qsizetype g = 0; g < groups.size(); ++g)
        check(g == 0 ? (groups[g].size() >= 1 && groups[g].size() <= 3) : groups[g].size() == 3);
    number.remove(QLatin1Char(','));
    number.remove(QLatin1Char('.'));
    __int128 thousandths = 0;
    for (QChar c : number) {
        check(c.isDigit());
        thousandths = thousandths * 10 + (c.unicode() - u'0');
    }
    // The two roundings together stay within 0.55 thousandths of the exact quotient.
    const __int128 bytesShown = total < 0 ? 0 : total;
    __int128 error = thousandths * 1048576 - bytesShown * 1000;
    if (error < 0)
        error = -error;
    check(error * 100 <= __int128(55) * 1048576);
}

void fuzzPlainName(const QString& name) {
    if (!FileRename::isPlainName(name))
        return;
    // A plain name stays one entry of its folder: no separator, no end of string,
    // and never the folder itself or its parent.
    const QByteArray native = name.toUtf8();
    check(!native.isEmpty() && !native.contains('/') && !native.contains('\0'));
    check(native != "." && native != "..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 4096)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    switch (data[0] % 5) {
    case 0:
        fuzzCapacity(QString::fromUtf8(rest));
        break;
    case 1:
        fuzzPattern(rest);
        break;
    case 2:
        fuzzSort(rest);
        break;
    case 3:
        fuzzSizeLabel(rest);
        break;
    case 4:
        fuzzPlainName(QString::fromUtf8(rest));
        break;
    }
    return 0;
}
