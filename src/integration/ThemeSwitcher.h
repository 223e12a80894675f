#pragma once
// The colour theme: the list of theme names, applying the stored theme, and
// the user's choice of another.
#include <QObject>
#include <QStringList>

class DialogService;
class SettingsStore;
class ThemeSwitcherView;

class ThemeSwitcher : public QObject {
    Q_OBJECT
public:
    ThemeSwitcher(SettingsStore& settings, DialogService& dialogs, ThemeSwitcherView& view);

    // Start-up pieces, in the order of the start-up sequence.
    void fillThemeList();
    // Applies the stored theme ("Windows" when none is stored).
    void restore();
    // Selects the current theme's entry: equal in letter case too, else none.
    void selectCurrentTheme();

    // The user chose a theme: applied (an unknown name is reported) and kept.
    void chooseTheme(const QString& name);

    // The theme name that is written when the program closes.
    const QString& themeName() const { return themeName_; }

signals:
    // After the user changed the look: the hotkeys are registered again.
    void themeChanged();

private:
    SettingsStore& settings_;
    DialogService& dialogs_;
    ThemeSwitcherView& view_;
    QStringList names_;
    QString themeName_;
};
