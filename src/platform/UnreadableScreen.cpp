/*
 * Both grabs end in an exception carrying reason_, never a null image.
 */
#include "platform/UnreadableScreen.h"

#include "platform/FotomaruError.h"

QImage UnreadableScreen::grabDesktop() {
    throw FotomaruError(reason_);
}

QImage UnreadableScreen::grabDesktopPart(const QRect&) {
    throw FotomaruError(reason_);
}
