#pragma once
#include <QString>

// The application-wide style: a base style (the platform's default look for an
// empty name, else a Qt style such as "Fusion") wrapped so that hints appear
// 200 ms after the pointer rests.
namespace AppStyle {
void setBaseStyle(const QString& qtStyleName);
constexpr int kHintPauseMs = 200;
constexpr int kHintHidePauseMs = 10000;
}  // namespace AppStyle
