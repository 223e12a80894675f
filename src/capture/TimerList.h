#pragma once
#include <QStringList>

// The interval list of the interval timer: 14 values, minutes or seconds.
namespace TimerList {
inline QStringList captions() {
    return {QStringLiteral("1"),  QStringLiteral("2"),  QStringLiteral("3"),   QStringLiteral("4"),
            QStringLiteral("5"),  QStringLiteral("10"), QStringLiteral("15"),  QStringLiteral("20"),
            QStringLiteral("30"), QStringLiteral("60"), QStringLiteral("90"),  QStringLiteral("120"),
            QStringLiteral("180"), QStringLiteral("300")};
}
// Interval in milliseconds for a value of the list.
inline int intervalMs(int value, bool secondsMode) {
    return value * (secondsMode ? 1000 : 60000);
}
}  // namespace TimerList
