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
// The messages of the unit switch.
inline QString secondsModeMessage() {
    return QStringLiteral(
        "自動スクショの単位を「秒」に変更しました。\n\r\n\r【注意】\n\r"
        "パソコン性能によっては高負荷により操作不能になるかもしれまんせん。\n\r"
        "もしそうなった場合は、Fotomaruの設定をリセットするために、パソコンを再起動（もしくは電源ボタン長押しして強制停止）し、"
        "再起動後にFotomaruフォルダ内のファイル「ユーザー設定」を削除してください。");
}
inline QString minutesModeMessage() {
    return QStringLiteral("自動スクショの単位を「分」に戻しました。");
}
// Interval in milliseconds for a value of the list.
inline int intervalMs(int value, bool secondsMode) {
    return value * (secondsMode ? 1000 : 60000);
}
}  // namespace TimerList
