// The engine lock and the secure random generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/random.h"
#include "platform/sync.h"

namespace arkwell {
namespace {

// Whether another thread could take the lock right now.
bool OtherThreadCanEnter(TCriticalSection& Lock) {
  std::atomic<bool> Got{false};
  std::thread T([&] {
    if (Lock.TryEnter()) {
      Got = true;
      Lock.Leave();
    }
  });
  T.join();
  return Got;
}

TEST(EngineLock, IsOneReentrantLockForTheProcess) {
  TCriticalSection& Lock = EngineLock();
  EXPECT_EQ(&Lock, &EngineLock());
  {
    TLockGuard Outer(Lock);
    {
      TLockGuard Inner(EngineLock());  // the same thread again: no deadlock
      EXPECT_FALSE(OtherThreadCanEnter(Lock));
    }
    EXPECT_FALSE(OtherThreadCanEnter(Lock)) << "the outer hold still counts";
  }
  EXPECT_TRUE(OtherThreadCanEnter(Lock));
}

TEST(SecureRandom, FillsTheWholeBufferWithFreshBytes) {
  std::vector<unsigned char> A(1 << 16, 0);
  std::vector<unsigned char> B(1 << 16, 0);
  SecureRandomBytes(A.data(), A.size());
  SecureRandomBytes(B.data(), B.size());
  EXPECT_NE(A, B);
  // The tail is filled too: 64 zero bytes in a row are practically impossible.
  EXPECT_FALSE(std::all_of(A.end() - 64, A.end(), [](unsigned char C) { return C == 0; }));
  // Every byte value turns up in 64 KiB of random data.
  bool Seen[256] = {};
  for (unsigned char C : A) Seen[C] = true;
  EXPECT_TRUE(std::all_of(std::begin(Seen), std::end(Seen), [](bool S) { return S; }));
  SecureRandomBytes(nullptr, 0);  // nothing asked, nothing done
}

}  // namespace
}  // namespace arkwell
