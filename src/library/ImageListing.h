#pragma once
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// The fiddly parts of the image list, kept free of the window.
namespace ImageListing {

// The size label: "(" + count + "枚、画像サイズ合計" + size in MiB + "MB)". The
// size has the locale's thousands and decimal separators and exactly three
// decimals; the quotient is first held with four decimals (rounded to the
// nearest, ties to even) and then rounded to the three shown (ties away from zero).
QString sizeLabel(int count, qint64 totalBytes, const QLocale& locale = QLocale());

// One entry of a folder listing.
struct FoundFile {
    QString name;
    qint64 size = 0;
};

// The files of `folder` (hidden ones too, links to files too, never folders)
// whose names match `pattern`, in the folder's own order.
QList<FoundFile> findFiles(const QString& folder, const QString& pattern);

// The images of a folder as the list shows them: the PNG and JPEG files,
// newest first (descending collation order of the names, which begin with the
// capture time), with the sum of their sizes. Safe on any thread.
struct FolderImages {
    QList<FoundFile> newestFirst;
    qint64 totalBytes = 0;
};
FolderImages listImages(const QString& folder);

// A file-name pattern with "*" (any run) and "?" (one character), letter case ignored.
bool matchesPattern(const QString& name, const QString& pattern);

// Sorts names ascending by the locale's collation, upper and lower case told apart.
void sortByCollation(QStringList& names, const QLocale& locale = QLocale());

// The size cap field: a whole number in the 32-bit range (blanks around it
// allowed), or nothing for any other text.
std::optional<int> parseCapacity(const QString& text);

// The cap in bytes: MiB times 1,048,576 in 64 bits.
constexpr qint64 capacityBytes(int mebibytes) {
    return qint64(mebibytes) * 1048576;
}

}  // namespace ImageListing
