/*
 * Supplies the fixed sounds and the index arithmetic behind the sound list. Built-in entries come
 * first and the files of each folder follow in folder order, so a plain list index identifies a
 * sound. The functions keep no state between calls apart from the constant table.
 */
#include "sound/SoundTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace SoundTable {

// A row's position is its list index: index 2 is the 131 Hz tone. Adding or removing a row means
// changing kBuiltInCount too, as a shorter table would be padded with null captions.
const std::array<BuiltInSound, kBuiltInCount>& builtInSounds() {
    static const std::array<BuiltInSound, kBuiltInCount> table = {{
        {"音1", SoundKind::SystemDefault, 0},
        {"音2", SoundKind::SystemCritical, 0},
        {"低ド", SoundKind::Tone, 131},
        {"低レ", SoundKind::Tone, 147},
        {"低ミ", SoundKind::Tone, 165},
        {"低ファ", SoundKind::Tone, 175},
        {"低ソ", SoundKind::Tone, 196},
        {"低ラ", SoundKind::Tone, 220},
        {"低シ", SoundKind::Tone, 247},
        {"中ド", SoundKind::Tone, 262},
        {"中レ", SoundKind::Tone, 294},
        {"中ミ", SoundKind::Tone, 330},
        {"中ファ", SoundKind::Tone, 349},
        {"中ソ", SoundKind::Tone, 392},
        {"中ラ", SoundKind::Tone, 440},
        {"中シ", SoundKind::Tone, 494},
        {"高ド", SoundKind::Tone, 523},
        {"高レ", SoundKind::Tone, 587},
        {"高ミ", SoundKind::Tone, 660},  // 660, as the program always played it
        {"高ファ", SoundKind::Tone, 698},
        {"高ソ", SoundKind::Tone, 784},
        {"高ラ", SoundKind::Tone, 880},
        {"高シ", SoundKind::Tone, 988},
    }};
    return table;
}

QStringList builtInCaptions() {
    QStringList captions;
    for (const BuiltInSound& s : builtInSounds())
        captions << QString::fromUtf8(s.caption);
    return captions;
}

bool matchesPattern(const QString& name, const QString& pattern) {
    // The converted expression is anchored, so the whole name must match: "A.MP3" fits "*.mp3",
    // "a.mp3.bak" does not.
    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString fileNamePart(const QString& path) {
    // Without a slash lastIndexOf() gives -1, so the text is taken from position 0.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

int findSoundEntry(const QStringList& entries, const QString& storedName) {
    const QString name = fileNamePart(storedName);
    int found = -1;
    // Runs to the end on purpose: with the same name at entries 23 and 30, the result is 30.
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i] == name)
            found = i;
    return found;
}

void sortPaths(QStringList::iterator begin, QStringList::iterator end) {
    std::stable_sort(begin, end, [](const QString& a, const QString& b) {
        const int c = QString::localeAwareCompare(a, b);
        // Paths the locale ranks equal still get one fixed order.
        return c != 0 ? c < 0 : a < b;
    });
}

std::vector<int> candidateTable(int builtInCount, const std::array<int, kFolderCount>& folderCounts,
                                const std::array<bool, kFolderCount>& chosen) {
    std::vector<int> table;
    int first = builtInCount;
    for (int k = 0; k < kFolderCount; ++k) {
        // With 23 built-in sounds, folder counts 2, 3, 0, 1 and folders 1 and 4 chosen, the table
        // is 23, 24, 28.
        if (chosen[k])
            for (int i = 0; i < folderCounts[k]; ++i)
                table.push_back(first + i);
        first += folderCounts[k];
    }
    return table;
}

}  // namespace SoundTable
