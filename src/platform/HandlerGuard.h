#pragma once
#include "platform/DialogService.h"
#include "platform/FotomaruError.h"

#include <exception>
#include <utility>

// Runs an event handler. An error that escapes it ends the handler and is shown
// in the error box captioned "Fotomaru"; the program keeps running.
template <class F>
void runHandler(DialogService& dialogs, F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const FotomaruError& e) {
        dialogs.showError(e.message());
    } catch (const std::exception& e) {
        dialogs.showError(QString::fromLocal8Bit(e.what()));
    }
}
