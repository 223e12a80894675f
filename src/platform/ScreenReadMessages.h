#pragma once
// What a capture says when the screen cannot be read. The capture shows the
// text in its error box and saves no file: a picture we could not read is
// never saved as a black one.
#include <QString>

namespace ScreenReadMessages {

// The screen could not be read; `reason` says why, in the desktop's words.
inline QString unreadable(const QString& reason) {
    return QStringLiteral("画面を読み取れませんでした。画像は保存していません。\n\r%1\n\r"
                          "Could not read the screen; no image was saved.")
        .arg(reason);
}

// The desktop offers no way for a program to read the screen.
inline QString noInterface() {
    return unreadable(QStringLiteral(
        "このデスクトップ (Wayland) は画面の内容を渡す仕組みを提供していません "
        "(wlroots の画面コピー、xdg-desktop-portal の ScreenCast、Screenshot のいずれもありません)。\n\r"
        "The desktop offers neither the wlroots screen-copy protocol nor the ScreenCast or Screenshot portal."));
}

// The desktop's question whether to share the screen is still open.
inline QString permissionPending() {
    return unreadable(QStringLiteral(
        "画面の共有をデスクトップに求めています。デスクトップの確認に答えてから、もう一度撮影してください。\n\r"
        "The desktop is asking whether to share the screen: answer it, then capture again."));
}

}  // namespace ScreenReadMessages
