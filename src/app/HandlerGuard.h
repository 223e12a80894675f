#pragma once
#include "app/FotomaruError.h"
#include "platform/DialogService.h"

#include <exception>
#include <utility>

// Runs an event handler. An error that escapes it ends the handler and is shown
// in the error box captioned "Fotomaru"; the program keeps running.
template <class F>
void runHandler(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const FotomaruError& e) {
        dialogs().showError(e.message());
    } catch (const std::exception& e) {
        dialogs().showError(QString::fromLocal8Bit(e.what()));
    }
}
