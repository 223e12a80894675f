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

// The desktop, or the user answering its question, did not allow reading
// the screen; `howToAllow` says where it can be allowed again.
inline QString notAllowed(const QString& howToAllow) {
    return QStringLiteral("デスクトップが画面の読み取りを許可しませんでした。画像は保存していません。\n\r%1\n\r"
                          "Not allowed by the desktop; no image was saved.")
        .arg(howToAllow);
}

// Where the ScreenCast portal's refusal is undone: its next question.
inline QString askedAgainNextCapture() {
    return QStringLiteral(
        "次に撮影するときにデスクトップがもう一度確認します。画面の共有を許可してください。\n\r"
        "The next capture asks again: allow sharing the screen there.");
}

// Where the Screenshot portal's refusal is undone: the desktop keeps it, and
// this command makes it ask again at the next capture.
inline QString screenshotAllowedAgain() {
    return QStringLiteral(
        "デスクトップはこの答えを記憶しています。次のコマンドで取り消すと、次の撮影でもう一度確認します:\n\r"
        "gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore "
        "--object-path /org/freedesktop/impl/portal/PermissionStore "
        "--method org.freedesktop.impl.portal.PermissionStore.DeletePermission screenshot screenshot ''\n\r"
        "The desktop keeps this answer; the command above makes it ask again at the next capture.");
}

}  // namespace ScreenReadMessages
