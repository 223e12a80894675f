#pragma once
// The running instance's answers to "Fotomaru --capture desktop|rectangle|region"
// and to a second start, through the per-session command channel.
#include <QStringList>

#include <memory>
#include <optional>

class CommandServer;
class ProgramAssembly;

namespace RemoteCommands {

// Listens on the channel for the life of the returned server: a capture
// command captures exactly as its hotkey would and is answered once the
// picture is grabbed and queued ("ok"), or with the reason it was not (the
// message the instance shows, or "cancelled" for a region not marked);
// "show" brings the main window forward. Null, with a line on standard error, when the channel cannot be
// opened (the program runs on without it).
std::unique_ptr<CommandServer> listen(ProgramAssembly& program);

// "--capture WAY" on the command line: asks the running instance and returns
// the exit code (0 the picture was taken and queued for saving; 1 none
// running, refused or cancelled, the reason on standard error; 2 a way we do
// not know);
// nullopt for any other start.
std::optional<int> runCaptureCommand(const QStringList& arguments);

// A second start: asks the running instance to come forward, handing on the
// desktop's activation token (XDG_ACTIVATION_TOKEN) when this start was
// given one. True when the instance answered that it did.
bool askToShow();

}  // namespace RemoteCommands
