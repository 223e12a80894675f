#pragma once
#include <QFont>
#include <QString>

class QPalette;

// The application-wide style: a base style (the platform's default look for an
// empty name, else a Qt style such as "Fusion") wrapped so that hints appear
// 200 ms after the pointer rests. Setting it restyles every window at once.
namespace AppStyle {
// The base style with the style's own palette (the platform's, for the default look).
void setBaseStyle(const QString& qtStyleName);
// The base style with a palette of its own.
void setBaseStyle(const QString& qtStyleName, const QPalette& palette);
// The interface font: "Meiryo UI", else IPA P Gothic, the Debian font that fits
// the designed controls best.
QFont uiFont(int pixelSize, bool bold = false);
// `font` narrowed to `percent` of its width, its height kept: for the few texts
// that are wider than their designed control in the Debian font.
QFont condensed(QFont font, int percent);
constexpr int kHintPauseMs = 200;
constexpr int kHintHidePauseMs = 10000;
}  // namespace AppStyle
