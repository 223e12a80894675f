#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace TestSupport {

// A temporary folder that stands for the executable's folder: the program made
// with exePath() acts as if it were "<folder>/Fotomaru", so its settings file
// is "<folder>/Fotomaru_ユーザー設定.ini".
class FakeInstall {
public:
    QString dir() const { return dir_.path(); }
    QString exePath() const { return dir_.path() + QStringLiteral("/Fotomaru"); }
    QString settingsPath() const;
    QByteArray settingsBytes() const;
    void writeSettings(const QByteArray& bytes) const;
    // Writes a settings file with section "System" and the given key=value lines (CR LF, BOM).
    void writeSettingsLines(const QStringList& lines) const;
    // An image folder inside the fake install.
    QString makeFolder(const QString& name) const;

private:
    QTemporaryDir dir_;
};

// The file's bytes; empty when it is missing or cannot be read.
QByteArray readFile(const QString& path);
// Writes a file (its folder made first), executable for its owner when asked;
// false when it could not be written.
bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false);
// The same for a test's own fixture: the running test fails, naming the
// file, when it cannot be written.
void putFile(const QString& path, const QByteArray& bytes, bool executable = false);
// The id of the program's main window (X class "TForm1") once one is mapped; "" when none came.
QString waitForMainWindow(int timeoutMs = 20000);
// Runs a program to its end; returns its exit code (-1 when it could not start).
int run(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 30000);
// xdotool with the given arguments.
int xdotool(const QStringList& args);
// Waits, processing events, until pred() holds or the time is up.
bool waitFor(const std::function<bool()>& pred, int timeoutMs = 5000);
// Another program (xclip) copies a text to the CLIPBOARD, which ends a
// clipboard holder of ours; true once the clipboard gives that text back.
// The xclip process is ended before this returns.
bool copyTextElsewhere();
// The whole root window as the X server has it now (xwd through ImageMagick is
// not assumed: uses the program's own grab would be circular, so this asks
// the server directly with xcb GetImage).
QImage grabRootDirect();

}  // namespace TestSupport
