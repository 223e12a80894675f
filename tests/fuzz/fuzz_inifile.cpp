// Fuzz target: the settings file reader and writer. Any bytes must read
// without a crash, and what is written must read back to the same file.
#include "platform/FotomaruError.h"
#include "settings/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    IniFile ini = IniFile::fromBytes(input);
    const char* keys[] = {"Top2", "X", "Folder", "TimerNumber", "sThemeName"};
    for (const char* key : keys) {
        (void)ini.readInteger(QStringLiteral("System"), QString::fromLatin1(key), 7);
        (void)ini.readBool(QStringLiteral("System"), QString::fromLatin1(key), true);
        (void)ini.readString(QStringLiteral("System"), QString::fromLatin1(key), QString());
    }
    int parsed = 0;
    (void)IniFile::parseInteger(QString::fromUtf8(input.left(64)), &parsed);
    ini.writeInteger(QStringLiteral("System"), QStringLiteral("X"), 5);
    QString value = QString::fromUtf8(input.left(32));
    try {
        ini.writeString(QStringLiteral("System"), QStringLiteral("Folder"), value);
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
            std::abort();  // a line break must never reach the file
    } catch (const FotomaruError&) {
        value.remove(QLatin1Char('\n'));
        value.remove(QLatin1Char('\r'));
        ini.writeString(QStringLiteral("System"), QStringLiteral("Folder"), value);
    }
    const QByteArray once = ini.toBytes();
    const QByteArray twice = IniFile::fromBytes(once).toBytes();
    if (once != twice)
        std::abort();  // a written file must read back unchanged
    if (IniFile::fromBytes(once).readInteger(QStringLiteral("System"), QStringLiteral("X"), 0) != 5)
        std::abort();
    return 0;
}
