/*
 * Lists the themes, applies the stored or chosen one and tells listeners of a user's change.
 * fillThemeList and restore must both run before selectCurrentTheme, which looks up the name in
 * the sorted list.
 */
#include "integration/ThemeSwitcher.h"

#include "settings/SettingsStore.h"
#include "integration/LogicalCompare.h"
#include "integration/ThemeSwitcherView.h"
#include "look/Themes.h"

ThemeSwitcher::ThemeSwitcher(SettingsStore& settings, DialogService& dialogs, ThemeSwitcherView& view)
    : settings_(settings), dialogs_(dialogs), view_(view) {}

void ThemeSwitcher::fillThemeList() {
    names_ = Themes::styleNames();
    sortLogically(names_);
    view_.showThemeNames(names_);
}

void ThemeSwitcher::restore() {
    themeName_ = settings_.value(Setting::themeName);
    if (themeName_.isEmpty())
        themeName_ = Themes::kSystemStyle;
    // An unknown name is reported by trySetStyle; the platform's own look stays.
    Themes::trySetStyle(themeName_, dialogs_);
}

void ThemeSwitcher::selectCurrentTheme() {
    // A name not in the list gives -1, meaning no selection.
    view_.showSelectedTheme(int(names_.indexOf(themeName_)));
}

void ThemeSwitcher::chooseTheme(const QString& name) {
    Themes::trySetStyle(name, dialogs_);
    // Set before the signal, so a slot that reads themeName() gets the new name.
    themeName_ = name;
    emit themeChanged();
}
