#include "library/ImageListing.h"

#include <QCollator>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

namespace ImageListing {

namespace {

// a / b rounded to the nearest integer, ties to even (a >= 0, b > 0).
__int128 divideHalfEven(__int128 a, __int128 b) {
    const __int128 q = a / b;
    const __int128 r = a % b;
    if (2 * r > b || (2 * r == b && (q % 2) != 0))
        return q + 1;
    return q;
}

}  // namespace

QString sizeLabel(int count, qint64 totalBytes, const QLocale& locale) {
    const __int128 bytes = totalBytes < 0 ? 0 : totalBytes;
    // Four decimals first, as a fixed-point amount...
    const __int128 tenThousandths = divideHalfEven(bytes * 10000, 1048576);
    // ...then the three decimals shown, a final 5 rounding up.
    const __int128 thousandths = (tenThousandths + 5) / 10;
    const qlonglong whole = qlonglong(thousandths / 1000);
    const int fraction = int(thousandths % 1000);
    // Thousands are always grouped, also where the locale leaves grouping off by default (C).
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    QString size = grouped.toString(whole) + locale.decimalPoint();
    for (int digit : {fraction / 100, fraction / 10 % 10, fraction % 10})
        size += locale.toString(digit);
    return QStringLiteral("(") + QString::number(count) + QStringLiteral("枚、画像サイズ合計") + size +
           QStringLiteral("MB)");
}

bool matchesPattern(const QString& name, const QString& pattern) {
    // Greedy wildcard match with one backtrack point: linear for patterns like "*.png".
    qsizetype n = 0, p = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == QLatin1Char('?') || pattern[p].toCaseFolded() == name[n].toCaseFolded())) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

QList<FoundFile> findFiles(const QString& folder, const QString& pattern) {
    QList<FoundFile> found;
    const int dirFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return found;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(dirFd), &::closedir);
    if (!dir) {
        ::close(dirFd);
        return found;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_type == DT_DIR)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QStringLiteral(".") || name == QStringLiteral("..") || !matchesPattern(name, pattern))
            continue;
        // Links count by what they point to; folders, devices and broken links are no images.
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        found.append({name, qint64(st.st_size)});
    }
    return found;
}

FolderImages listImages(const QString& folder) {
    // Hidden files count too. Only files are images: a folder named "x.png" is not one.
    QList<FoundFile> found;
    FolderImages images;
    for (const QString& pattern : {QStringLiteral("*.png"), QStringLiteral("*.jpg")}) {
        for (FoundFile& entry : findFiles(folder, pattern)) {
            images.totalBytes += entry.size;
            found.append(std::move(entry));
        }
    }
    QStringList names;
    names.reserve(found.size());
    QHash<QString, qint64> sizes;
    sizes.reserve(found.size());
    for (const FoundFile& entry : found) {
        names.append(entry.name);
        sizes.insert(entry.name, entry.size);
    }
    sortByCollation(names);
    images.newestFirst.reserve(names.size());
    for (auto it = names.crbegin(); it != names.crend(); ++it)
        images.newestFirst.append({*it, sizes.value(*it)});
    return images;
}

void sortByCollation(QStringList& names, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    std::sort(names.begin(), names.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return order != 0 ? order < 0 : a < b;  // names the collation calls equal keep a fixed order
    });
}

std::optional<int> parseCapacity(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Only an optional sign and decimal digits (no hex, no exponent, no separators).
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool sign = i == 0 && (c == QLatin1Char('+') || c == QLatin1Char('-'));
        if (!sign && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const int value = t.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

}  // namespace ImageListing
