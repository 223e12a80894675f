#pragma once
// The one place where the program decides which display system it serves:
// the backends of the desktop it runs on are picked here, once, at start-up.
#include "platform/PlatformServices.h"

#include <QString>

#include <optional>

// The services for this desktop (X11 today). `executable` is the program's own
// path, which keeps a copied image pasteable after the end.
PlatformServices loadPlatform(const QString& executable);

// The executable's modes that belong to the display system (the X11 clipboard
// holder): their exit code, or nullopt for an ordinary start. Runs before any
// application object exists.
std::optional<int> runPlatformHelperMode(int argc, char** argv);
