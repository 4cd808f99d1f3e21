// Interrupts on POSIX: sigaction handlers for SIGINT, SIGTERM and SIGHUP, reset to the default
// action by their first delivery.
#include "platform/interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>

namespace arkwell {

namespace {

std::atomic<int> GSignal{0};
TInterruptHandler GHandler = nullptr;

void OnSignal(int Signal) {
  GSignal.store(Signal);
  if (GHandler) GHandler();
}

}  // namespace

void InstallInterruptHandlers(TInterruptHandler OnInterrupt) {
  GHandler = OnInterrupt;
  struct sigaction Action{};
  Action.sa_handler = OnSignal;
  sigemptyset(&Action.sa_mask);
  // No SA_RESTART: a read waiting for an answer returns, so the run can stop.
  Action.sa_flags = SA_RESETHAND;
  for (const int Signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction Old{};
    if (sigaction(Signal, nullptr, &Old) == 0 && Old.sa_handler == SIG_IGN) continue;
    sigaction(Signal, &Action, nullptr);
  }
}

bool InterruptReceived() { return GSignal.load() != 0; }

void EndInterrupted() {
  const int Signal = GSignal.load() != 0 ? GSignal.load() : SIGINT;
  signal(Signal, SIG_DFL);
  raise(Signal);
  _exit(128 + Signal);
}

}  // namespace arkwell
