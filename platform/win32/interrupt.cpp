// Interrupts on Windows: a console control handler. Ctrl+C and Ctrl+Break are handled and the
// run goes on to stop; for a closed console, log-off or shutdown the handler waits, because
// the system ends the process as soon as it returns.
#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>

namespace arkwell {

namespace {

std::atomic<bool> GReceived{false};
TInterruptHandler GHandler = nullptr;

BOOL WINAPI OnControl(DWORD Event) {
  // The second one takes the system's default: the process ends at once.
  if (GReceived.exchange(true)) return FALSE;
  if (GHandler) GHandler();
  if (Event != CTRL_C_EVENT && Event != CTRL_BREAK_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void InstallInterruptHandlers(TInterruptHandler OnInterrupt) {
  GHandler = OnInterrupt;
  SetConsoleCtrlHandler(OnControl, TRUE);
}

bool InterruptReceived() { return GReceived.load(); }

void EndInterrupted() { ExitProcess(0xC000013A); }

}  // namespace arkwell
