// The colour theme: the list of theme names, applying a theme, choosing one.
#include "app/TForm1.h"
#include "integration/LogicalCompare.h"
#include "hotkeys/HotkeyService.h"
#include "integration/Themes.h"
#include "platform/PlatformServices.h"

#include <QComboBox>
#include <QPlainTextEdit>

void TForm1::fillThemeList() {
    cmb_Color->clear();
    // The names pass through the hidden memo on their way to the list.
    Memo1->setPlainText(Themes::styleNames().join(QLatin1Char('\n')));
    QStringList names = Memo1->toPlainText().split(QLatin1Char('\n'));
    sortLogically(names);
    cmb_Color->addItems(names);
}

void TForm1::applyStoredTheme() {
    // An unknown name is reported by trySetStyle; the platform's own look stays.
    Themes::trySetStyle(sThemeName, platform_.dialogs());
}

void TForm1::selectStoredTheme() {
    // Only an entry equal in letter case too is selected; else no selection.
    int found = -1;
    for (int i = 0; i < cmb_Color->count() && found < 0; ++i)
        if (cmb_Color->itemText(i) == sThemeName)
            found = i;
    cmb_Color->setCurrentIndex(found);
}

void TForm1::cmb_ColorChange() {
    const QString name = cmb_Color->currentText();
    Themes::trySetStyle(name, platform_.dialogs());
    sThemeName = name;
    // The hotkeys are registered again after a change of look.
    hotkeys().registerAll();
}
