// Wiping and constant-time comparison of secrets.
#include "engine/crypto/secure_memory.h"

#include <cstring>

namespace arkwell {

void SecureZero(void* Buffer, size_t Count) noexcept {
  if (Buffer == nullptr || Count == 0) return;
#if defined(__GNUC__)
  std::memset(Buffer, 0, Count);
  // The barrier claims to read the memory, so the stores before it stay.
  __asm__ __volatile__("" : : "r"(Buffer) : "memory");
#else
  volatile uint8_t* P = static_cast<volatile uint8_t*>(Buffer);
  while (Count-- > 0) *P++ = 0;
#endif
}

bool ConstantTimeEqual(const void* A, const void* B, size_t Count) noexcept {
  const volatile uint8_t* X = static_cast<const volatile uint8_t*>(A);
  const volatile uint8_t* Y = static_cast<const volatile uint8_t*>(B);
  uint8_t Diff = 0;
  for (size_t I = 0; I < Count; ++I) Diff |= static_cast<uint8_t>(X[I] ^ Y[I]);
  return Diff == 0;
}

void TSecureString::Assign(const AWByteString& Value) {
  if (&Value == &FBytes) return;
  Wipe();
  FBytes.assign(Value);  // a longer value moves to a new buffer; the old one is wiped already
}

void TSecureString::Wipe() noexcept {
  // Up to the capacity: a shorter value assigned before may have left older bytes behind it.
  // Growing to the capacity allocates nothing.
  FBytes.resize(FBytes.capacity());
  SecureZero(FBytes.data(), FBytes.size());
  FBytes.clear();
}

}  // namespace arkwell
