#include "look/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

#include <optional>

namespace {

class HintTimingStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_ToolTip_WakeUpDelay)
            return AppStyle::kHintPauseMs;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The look in place, so that asking for it again changes nothing: restyling
// re-polishes every widget of every window.
struct Look {
    QString styleName;
    std::optional<QPalette> palette;  // none: the style's and platform's own
    bool operator==(const Look&) const = default;
};
std::optional<Look>& currentLook() {
    static std::optional<Look> look;
    return look;
}

void installStyle(const QString& qtStyleName) {
    QStyle* base = qtStyleName.isEmpty() ? nullptr : QStyleFactory::create(qtStyleName);
    // QApplication takes ownership of the style (and deletes the previous one).
    QApplication::setStyle(base ? new HintTimingStyle(base) : new HintTimingStyle());
}

}  // namespace

namespace AppStyle {

void setBaseStyle(const QString& qtStyleName) {
    const Look wanted{qtStyleName, std::nullopt};
    if (currentLook() == wanted)
        return;
    currentLook() = wanted;
    installStyle(qtStyleName);
    // A palette with no roles of its own falls back to the platform's and the
    // style's colours, and drops any palette an earlier theme had set.
    QApplication::setPalette(QPalette());
}

void setBaseStyle(const QString& qtStyleName, const QPalette& palette) {
    const Look wanted{qtStyleName, palette};
    if (currentLook() == wanted)
        return;
    currentLook() = wanted;
    installStyle(qtStyleName);
    QApplication::setPalette(palette);
}

}  // namespace AppStyle

QFont AppStyle::uiFont(int pixelSize, bool bold) {
    QFont f;
    // The windows were drawn for Meiryo UI. Of the Japanese fonts Debian
    // packages, IPA P Gothic (fonts-ipafont-gothic) fits the most texts into
    // the designed controls: its kana are proportional and narrow. TakaoPGothic
    // has the same letter widths; Noto Sans CJK JP is wider and only stands in
    // for a missing letter.
    f.setFamilies({QStringLiteral("Meiryo UI"), QStringLiteral("IPAPGothic"), QStringLiteral("TakaoPGothic"),
                   QStringLiteral("Noto Sans CJK JP")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QFont AppStyle::condensed(QFont font, int percent) {
    // Fonts without a condensed face are narrowed by the font engine.
    font.setStretch(percent);
    return font;
}
