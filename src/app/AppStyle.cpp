#include "app/AppStyle.h"

#include <QApplication>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>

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

void installStyle(const QString& qtStyleName) {
    QStyle* base = qtStyleName.isEmpty() ? nullptr : QStyleFactory::create(qtStyleName);
    // QApplication takes ownership of the style (and deletes the previous one).
    QApplication::setStyle(base ? new HintTimingStyle(base) : new HintTimingStyle());
}

}  // namespace

namespace AppStyle {

void setBaseStyle(const QString& qtStyleName) {
    installStyle(qtStyleName);
    // A palette with no roles of its own falls back to the platform's and the
    // style's colours, and drops any palette an earlier theme had set.
    QApplication::setPalette(QPalette());
}

void setBaseStyle(const QString& qtStyleName, const QPalette& palette) {
    installStyle(qtStyleName);
    QApplication::setPalette(palette);
}

}  // namespace AppStyle
