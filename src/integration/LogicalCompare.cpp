#include "integration/LogicalCompare.h"

#include <algorithm>

namespace {

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// End of the digit run that starts at `from`.
qsizetype runEnd(QStringView s, qsizetype from) {
    while (from < s.size() && isDigit(s[from]))
        ++from;
    return from;
}

// First significant digit of a run (a run of zeros keeps its last zero).
qsizetype skipZeros(QStringView s, qsizetype from, qsizetype end) {
    while (from < end - 1 && s[from] == QLatin1Char('0'))
        ++from;
    return from;
}

}  // namespace

int logicalCompare(QStringView a, QStringView b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            const qsizetype aEnd = runEnd(a, i), bEnd = runEnd(b, j);
            const qsizetype aFrom = skipZeros(a, i, aEnd), bFrom = skipZeros(b, j, bEnd);
            // The longer run of significant digits is the larger number.
            if (aEnd - aFrom != bEnd - bFrom)
                return aEnd - aFrom < bEnd - bFrom ? -1 : 1;
            for (qsizetype k = 0; k < aEnd - aFrom; ++k)
                if (a[aFrom + k] != b[bFrom + k])
                    return a[aFrom + k] < b[bFrom + k] ? -1 : 1;
            i = aEnd;
            j = bEnd;
            continue;
        }
        const char16_t ca = a[i].toCaseFolded().unicode(), cb = b[j].toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

void sortLogically(QStringList& names) {
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& x, const QString& y) { return logicalCompare(x, y) < 0; });
}
