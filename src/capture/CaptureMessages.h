#pragma once
#include <QString>

// Messages of the capture triggers and the each-time capture.
namespace CaptureMessages {
inline QString noImageFolder() {
    return QStringLiteral("スクリーンショット保存フォルダが未指定または存在しません。\n\r"
                          "[保存フォルダ設定]ボタンで指定してください。");
}
inline QString noFixedRectangle() {
    return QStringLiteral("撮影範囲が未指定です。\n\r[スクショ範囲指定]を行ってください。");
}
inline QString timerUnitSeconds() {
    return QStringLiteral(
        "自動スクショの単位を「秒」に変更しました。\n\r\n\r【注意】\n\r"
        "パソコン性能によっては高負荷により操作不能になるかもしれまんせん。\n\r"
        "もしそうなった場合は、Fotomaruの設定をリセットするために、パソコンを再起動（もしくは電源ボタン長押しして強制停止）し、"
        "再起動後にFotomaruフォルダ内のファイル「ユーザー設定」を削除してください。");
}
inline QString timerUnitMinutes() {
    return QStringLiteral("自動スクショの単位を「分」に戻しました。");
}
}  // namespace CaptureMessages
