#pragma once

// Names the calling thread as the system shows it (/proc/PID/task/TID/comm,
// `top -H`, a debugger): the program's own background threads say what they
// do. At most 15 characters; a longer name is cut.
namespace ThreadName {

void nameThisThread(const char* name);

}  // namespace ThreadName
