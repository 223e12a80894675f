#include "app/AppStyle.h"

#include <QApplication>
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

}  // namespace

namespace AppStyle {

void setBaseStyle(const QString& qtStyleName) {
    QStyle* base = qtStyleName.isEmpty() ? nullptr : QStyleFactory::create(qtStyleName);
    // QApplication takes ownership of the style.
    QApplication::setStyle(base ? new HintTimingStyle(base) : new HintTimingStyle());
}

}  // namespace AppStyle
