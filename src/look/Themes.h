#pragma once
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

class DialogService;

// The colour themes. "Windows" is the platform's own look; every other theme is
// Qt's Fusion style with a palette derived from a few base colours (one table
// row per theme, in Themes.cpp).
namespace Themes {

// Name of the platform's own look, the default theme.
inline const QString kSystemStyle = QStringLiteral("Windows");

// The colours a theme's palette is derived from.
struct BaseColours {
    QRgb window;     // window and group backgrounds
    QRgb base;       // lists and edit fields
    QRgb button;     // buttons, and the main window's own background
    QRgb highlight;  // selection
};

// Every theme name as the style manager reports them: the system style first,
// then the carried themes in the table's order (unsorted).
QStringList styleNames();

// The name of the theme that `name` stands for, letter case ignored; empty when none does.
QString canonicalName(const QString& name);

// The base colours of a carried theme (not of the system style), by its exact name.
std::optional<BaseColours> baseColours(const QString& canonical);

// The full palette derived from base colours: text colours chosen for contrast,
// bevel shades from the button colour, greyed colours for disabled controls.
QPalette derivePalette(const BaseColours& colours);

// Relative luminance (0 black .. 1 white) and the contrast ratio of two colours
// (1 .. 21), as the accessibility guidelines define them.
double luminance(const QColor& c);
double contrastRatio(const QColor& a, const QColor& b);

// Applies the theme to every window of the program, looking the name up with
// letter case ignored. An unknown name shows "スタイル '<name>' が見つかりません"
// and leaves the current look in place. Returns whether the theme was applied.
bool trySetStyle(const QString& name, DialogService& dialogs);

}  // namespace Themes
