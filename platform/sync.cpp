// The process-wide engine lock.
#include "platform/sync.h"

namespace arkwell {

TCriticalSection& EngineLock() {
  // A function-local static: created on first use, thread-safe, destroyed at exit after
  // every archiver that could hold it.
  static TCriticalSection Lock;
  return Lock;
}

}  // namespace arkwell
