// Memory for secrets: wiping that the optimiser cannot drop, buffers that wipe themselves,
// and comparison whose time does not depend on where two secrets first differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

// Overwrites Count bytes with zeros, also when the memory is about to be freed.
void SecureZero(void* Buffer, size_t Count) noexcept;

// True when the Count bytes at A and B are equal; reads all of them whatever they hold.
bool ConstantTimeEqual(const void* A, const void* B, size_t Count) noexcept;

// An allocator that wipes every block before giving it back.
template <class T>
struct TWipingAllocator {
  using value_type = T;
  TWipingAllocator() = default;
  template <class U>
  TWipingAllocator(const TWipingAllocator<U>&) noexcept {}
  T* allocate(size_t N) { return std::allocator<T>().allocate(N); }
  void deallocate(T* P, size_t N) noexcept {
    SecureZero(P, N * sizeof(T));
    std::allocator<T>().deallocate(P, N);
  }
  template <class U>
  bool operator==(const TWipingAllocator<U>&) const noexcept { return true; }
};

// Key material and password copies. (A vector, not a string: a string keeps short contents
// inside the object itself, out of the allocator's reach.)
using TSecureBytes = std::vector<uint8_t, TWipingAllocator<uint8_t>>;

// Empties Bytes and gives its whole buffer back, wiped (clear() alone would keep it).
inline void WipeBytes(TSecureBytes& Bytes) noexcept { TSecureBytes().swap(Bytes); }

// A password kept for as long as its owner lives, readable as the byte string the rest of the
// engine takes. Its whole buffer is wiped before a new value goes in and when it goes, the
// inline buffer of a short string included. It is never copied; Swap trades with another one.
class TSecureString {
 public:
  TSecureString() = default;
  ~TSecureString() { Wipe(); }
  TSecureString(const TSecureString&) = delete;
  TSecureString& operator=(const TSecureString&) = delete;

  const AWByteString& Bytes() const noexcept { return FBytes; }
  bool Empty() const noexcept { return FBytes.empty(); }
  // Wipes the old value, then copies Value in.
  void Assign(const AWByteString& Value);
  void Wipe() noexcept;
  void Swap(TSecureString& Other) noexcept { FBytes.swap(Other.FBytes); }

 private:
  AWByteString FBytes;
};

}  // namespace arkwell
