#pragma once
#include <QStringList>

// How the theme choice shows in the main window (pure display).
class ThemeSwitcherView {
public:
    virtual ~ThemeSwitcherView() = default;
    virtual void showThemeNames(const QStringList& names) = 0;
    // The selected theme entry (-1: none).
    virtual void showSelectedTheme(int index) = 0;
};
