#pragma once
#include <QString>

// Texts and checks shared by the captures and their triggers.
namespace CaptureMessages {

inline const QString folderMissing =
    QStringLiteral("スクリーンショット保存フォルダが未指定または存在しません。\n\r[保存フォルダ設定]ボタンで指定してください。");
inline const QString rectangleNotSet = QStringLiteral("撮影範囲が未指定です。\n\r[スクショ範囲指定]を行ってください。");
inline QString rectangleTooLarge(qint64 width, qint64 height) {
    return QStringLiteral("撮影範囲が大きすぎます (幅 %1 × 高さ %2)。\n\r[スクショ範囲指定]をやり直してください。")
        .arg(width)
        .arg(height);
}
inline const QString clipboardFailed =
    QStringLiteral("画像をクリップボードへコピーできませんでした (画像ファイルは保存しました)。\n\r"
                   "Could not copy the image to the clipboard; the image file was saved.");

}  // namespace CaptureMessages

// The image folder check: a path of at least two characters that names an
// existing directory (a link counts by its target).
bool imageFolderUsable(const QString& folder);
