// Ctrl+C, SIGTERM and SIGHUP (console control events on Windows) turned into a request to stop
// that the running work honours at its next check, so that it can clean up; a second one ends
// the process at once.
#pragma once

namespace arkwell {

// Called from the signal handler (on Windows from the system's control thread): it may only
// store to lock-free atomics.
using TInterruptHandler = void (*)();

// Installs the handlers; a signal the process was started ignoring (a background job's
// SIGINT) stays ignored.
void InstallInterruptHandlers(TInterruptHandler OnInterrupt);
// True once an interrupt has arrived.
bool InterruptReceived();
// Ends the process as an interrupted one ends: POSIX raises the signal that came with its
// default action (a shell shows 130 after Ctrl+C, 143 after SIGTERM); Windows exits with
// STATUS_CONTROL_C_EXIT (0xC000013A).
[[noreturn]] void EndInterrupted();

}  // namespace arkwell
