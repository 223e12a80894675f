#pragma once
// On X11 the clipboard dies with its owner, and not every clipboard manager
// keeps what it is handed (XWayland under sway keeps nothing):
// who keeps our clipboard image once the program has ended.
#include <QCoreApplication>
#include <QString>

namespace X11ClipboardKeeper {

enum class Keeper {
    Nobody,  // we do not own the clipboard (or it holds no image of ours)
    Holder,  // a small holder process of ours serves it until another copy replaces it
};
struct KeepResult {
    Keeper keeper = Keeper::Nobody;
    qint64 holderPid = 0;
};

// Hands our clipboard image to whoever keeps it after the program ends (see
// Keeper). `program` is the executable started in holder mode. Returns when the
// holder has taken the clipboard (or after a few seconds).
KeepResult keepAfterExit(const QString& program = QCoreApplication::applicationFilePath());

// The hidden first argument that starts the executable as a clipboard holder:
// it reads a PNG file (nothing else; its structure is checked, nothing is
// decoded) from its standard input, takes the clipboard from the window named
// by the second argument (only if that window still owns it), serves the bytes
// as they are as "image/png", and ends as soon as another program takes the
// clipboard. It reads no settings and opens no window.
inline constexpr char kHolderArgument[] = "--fotomaru-clipboard-holder";
int runHolder(int argc, char** argv);

}  // namespace X11ClipboardKeeper
