#include "library/ImageListing.h"

#include <QCollator>

#include <algorithm>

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
