/*
 * Holds the table of carried colour themes and turns a theme name into the look of the program.
 * trySetStyle drives the rest: canonicalName settles the spelling, baseColours finds the table
 * row, derivePalette expands its four colours into a full palette, and AppStyle receives the
 * result. Text colours are picked by contrast ratio, which rests on luminance. Apart from constant
 * data nothing is kept between calls.
 */
#include "look/Themes.h"

#include "look/AppStyle.h"
#include "platform/DialogService.h"

#include <QColor>

#include <array>
#include <cmath>

namespace {

// One row of the table below. Names are read as Latin-1 and must differ in more than letter case,
// since canonicalName returns the first match. Colours are 0xAARRGGBB. The array size must equal
// the number of rows: a larger one would leave rows with a null name at the end.
struct ThemeRow {
    const char* name;
    Themes::BaseColours colours;  // window, base, button, highlight
};

// The carried themes. Dark names get dark colours; the text colours follow
// from the backgrounds (derivePalette), so a row is only its four base colours.
constexpr std::array<ThemeRow, 36> kThemes{{
    {"Amakrits", {0xff3b2f2a, 0xff2c231f, 0xff4b3c35, 0xffa65323}},
    {"Amethyst Kamri", {0xffd6cce3, 0xfff6f2fa, 0xffc4b5d9, 0xff6a3d9a}},
    {"Aqua Graphite", {0xff3c4046, 0xff2e3136, 0xff4a4f56, 0xff2fb5c8}},
    {"Aqua Light Slate", {0xffdfe6ea, 0xfff5f8fa, 0xffcdd8de, 0xff167583}},
    {"Auric", {0xff2e2a20, 0xff221f18, 0xff3d382b, 0xffc9a227}},
    {"Carbon", {0xff2b2b2b, 0xff1e1e1e, 0xff383838, 0xff4a90d9}},
    {"Charcoal Dark Slate", {0xff2f3337, 0xff23272a, 0xff3b4045, 0xff6b8fa8}},
    {"Cobalt XEMedia", {0xff1f2d44, 0xff162236, 0xff2a3b57, 0xff336bb8}},
    {"Cyan Dusk", {0xff2c4a52, 0xff213a41, 0xff355a63, 0xff37c6d0}},
    {"Cyan Night", {0xff13262b, 0xff0d1c20, 0xff1c343a, 0xff22b8c9}},
    {"Emerald Light Slate", {0xffe0e8e4, 0xfff6faf8, 0xffcddbd4, 0xff17794b}},
    {"Glossy", {0xffeef1f6, 0xffffffff, 0xffdde4ee, 0xff316eb6}},
    {"Glow", {0xff24262b, 0xff1a1c20, 0xff30333a, 0xff00a2e8}},
    {"Golden Graphite", {0xff35363a, 0xff28292c, 0xff44464b, 0xffd4a017}},
    {"Iceberg Classico", {0xffe3eef5, 0xffffffff, 0xffcfe2ee, 0xff37729c}},
    {"Lavender Classico", {0xffece6f2, 0xfffbf9fd, 0xffdcd2e8, 0xff795da1}},
    {"Light", {0xfff5f5f5, 0xffffffff, 0xffe8e8e8, 0xff226fba}},
    {"Luna", {0xffece9d8, 0xffffffff, 0xffe3dfcc, 0xff316ac5}},
    {"Metropolis UI Black", {0xff000000, 0xff0a0a0a, 0xff1a1a1a, 0xff1ba1e2}},
    {"Metropolis UI Blue", {0xff1e4e79, 0xff163b5c, 0xff275f91, 0xff5cb3ff}},
    {"Metropolis UI Dark", {0xff2d2d30, 0xff1e1e1e, 0xff3e3e42, 0xff006eb9}},
    {"Metropolis UI Green", {0xff1e5a32, 0xff174526, 0xff27703f, 0xff6ad18a}},
    {"Obsidian", {0xff1b1d23, 0xff121419, 0xff272a31, 0xff6b5bd1}},
    {"Onyx Blue", {0xff1c2230, 0xff131824, 0xff283042, 0xff3f8cff}},
    {"Ruby Graphite", {0xff3a3537, 0xff2c282a, 0xff484245, 0xffc0283e}},
    {"Sapphire Kamri", {0xffd9e3f0, 0xfff4f7fb, 0xffc5d4e8, 0xff1f4e9c}},
    {"Silver", {0xffd4d6d9, 0xfff2f3f4, 0xffc3c6ca, 0xff5d6b7d}},
    {"Sky", {0xffdceefb, 0xffffffff, 0xffc6e2f7, 0xff1b6fa8}},
    {"Slate Classico", {0xffc9d0d6, 0xffeef1f3, 0xffb7c0c8, 0xff4f6475}},
    {"Smokey Quartz Kamri", {0xff4a4440, 0xff3a3532, 0xff5a534e, 0xffa58d72}},
    {"Tablet Light", {0xfff3f6f9, 0xffffffff, 0xffe4eaf0, 0xff006cc2}},
    {"TabletDark", {0xff262a2e, 0xff1b1e21, 0xff33383d, 0xff0a84ff}},
    {"Turquoise Gray", {0xff4f5b62, 0xff3f494f, 0xff5d6b73, 0xff40e0d0}},
    {"Windows10", {0xffffffff, 0xffffffff, 0xffe1e1e1, 0xff006cc2}},
    {"Windows10 Blue", {0xff0f2a4a, 0xff0a1f38, 0xff1a3d66, 0xff2e8bff}},
    {"Windows10 Dark", {0xff202020, 0xff191919, 0xff2d2d2d, 0xff006cc2}},
}};

// Near black and near white, with luminances of about 0.011 and 0.888; textOn chooses between
// these two.
const QColor kDarkText(0x1b, 0x1b, 0x1b);
const QColor kLightText(0xf2, 0xf2, 0xf2);

// The text colour that reads best on the background.
QColor textOn(const QColor& background) {
    // A tie goes to the dark text. The choice turns at a background luminance of about 0.19:
    // darker backgrounds get light text, lighter ones dark text.
    return Themes::contrastRatio(kDarkText, background) >= Themes::contrastRatio(kLightText, background) ? kDarkText
                                                                                                      : kLightText;
}

// `t` of the way from a to b.
QColor mix(const QColor& a, const QColor& b, double t) {
    // Each channel is blended and rounded on its own: from 255 to 232 at t = 0.35 gives 246.95, so
    // 247. Alpha is not carried over; the result is opaque.
    auto ch = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

}  // namespace

namespace Themes {

QStringList styleNames() {
    // The system style has no table row, so it is put in by hand; canonicalName searches this list
    // and finds it that way too.
    QStringList names{kSystemStyle};
    for (const ThemeRow& row : kThemes)
        names.append(QString::fromLatin1(row.name));
    return names;
}

// Gives back the table's own spelling, so "windows10 dark" becomes "Windows10 Dark". Only whole
// names match, and an empty name matches nothing.
QString canonicalName(const QString& name) {
    for (const QString& known : styleNames())
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    return {};
}

// The comparison is exact, letter case included, so pass names through canonicalName first. The
// system style gives nullopt, which trySetStyle relies on.
std::optional<BaseColours> baseColours(const QString& canonical) {
    for (const ThemeRow& row : kThemes)
        if (canonical == QLatin1String(row.name))
            return row.colours;
    return std::nullopt;
}

// Undoes the sRGB curve of each channel, then weights the channels by how bright the eye sees
// them. The weights add up to 1, so white gives 1. Alpha plays no part.
double luminance(const QColor& c) {
    auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette derivePalette(const BaseColours& colours) {
    const QColor window = QColor::fromRgb(colours.window);
    const QColor base = QColor::fromRgb(colours.base);
    const QColor button = QColor::fromRgb(colours.button);
    const QColor highlight = QColor::fromRgb(colours.highlight);
    // Decides which way links and bevel shades are shifted below. The limit lies close to the
    // luminance of 0.19 at which textOn changes colour, so dark windows are those with light text,
    // but for a narrow band.
    const bool dark = luminance(window) < 0.2;
    const QColor windowText = textOn(window), text = textOn(base), buttonText = textOn(button);
    // Links move away from the window's brightness to stay readable. lighter(135) multiplies the
    // HSV value by 1.35, darker(115) divides it by 1.15: a value of 186 becomes about 162.
    const QColor link = dark ? highlight.lighter(135) : highlight.darker(115);

    QPalette p;
    // All three groups first get the same colours; the disabled ones are overwritten after the
    // loop, so that order must stay.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, windowText);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, mix(base, button, 0.35));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::PlaceholderText, mix(text, base, 0.45));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, buttonText);
        p.setColor(group, QPalette::BrightText, dark ? kLightText : Qt::white);
        // Dark themes need a larger factor here, because multiplying a small value moves it
        // little: a grey button of 56 becomes about 90 at 160, but only 73 at 130.
        p.setColor(group, QPalette::Light, button.lighter(dark ? 160 : 130));
        p.setColor(group, QPalette::Midlight, button.lighter(dark ? 125 : 112));
        p.setColor(group, QPalette::Mid, button.darker(dark ? 120 : 125));
        p.setColor(group, QPalette::Dark, button.darker(dark ? 150 : 160));
        p.setColor(group, QPalette::Shadow, button.darker(dark ? 250 : 300));
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, textOn(highlight));
        p.setColor(group, QPalette::Link, link);
        p.setColor(group, QPalette::LinkVisited, mix(link, QColor(0x9b, 0x59, 0xb6), 0.5));
    }
    // Disabled controls: their text fades towards the background.
    p.setColor(QPalette::Disabled, QPalette::WindowText, mix(windowText, window, 0.55));
    // More than half of the way to the background: text 27 on a white base becomes 152.
    p.setColor(QPalette::Disabled, QPalette::Text, mix(text, base, 0.55));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mix(buttonText, button, 0.55));
    // Disabled fields take the window colour, so they no longer stand out as editable.
    p.setColor(QPalette::Disabled, QPalette::Base, window);
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(highlight, window, 0.5));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, mix(textOn(highlight), highlight, 0.4));
    return p;
}

bool trySetStyle(const QString& name, DialogService& dialogs) {
    const QString canonical = canonicalName(name);
    if (canonical.isEmpty()) {
        dialogs.showMessage(QStringLiteral("スタイル '%1' が見つかりません").arg(name));
        return false;
    }
    // The name is known at this point, so a missing row can only mean the system style.
    if (const auto colours = baseColours(canonical))
        AppStyle::setBaseStyle(QStringLiteral("Fusion"), derivePalette(*colours));
    else
        AppStyle::setBaseStyle(QString());  // the system style: the platform's own look
    return true;
}

}  // namespace Themes
