// The engine's process-wide re-entrant lock, held for whole extraction and add passes.
#pragma once

#include <mutex>

namespace arkwell {

class TCriticalSection {
 public:
  void Enter() { FMutex.lock(); }
  void Leave() { FMutex.unlock(); }
  bool TryEnter() { return FMutex.try_lock(); }

 private:
  std::recursive_mutex FMutex;
};

// One lock for the whole process, whichever archiver holds it.
TCriticalSection& EngineLock();

// Holds a critical section for a scope.
class TLockGuard {
 public:
  explicit TLockGuard(TCriticalSection& Lock) : FLock(Lock) { FLock.Enter(); }
  ~TLockGuard() { FLock.Leave(); }
  TLockGuard(const TLockGuard&) = delete;
  TLockGuard& operator=(const TLockGuard&) = delete;

 private:
  TCriticalSection& FLock;
};

}  // namespace arkwell
