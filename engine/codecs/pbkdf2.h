// TPBKDF2: key material from a password and a salt, PBKDF2 (RFC 2898) over HMAC-SHA1.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/crypto/secure_memory.h"
#include "platform/aw_types.h"

namespace arkwell {

class TPBKDF2 {
 public:
  // A random salt of SaltSize bytes from the system's secure generator; every salt byte is
  // in 0..254 (255 never occurs, as in the salts other writers of this format expect).
  TPBKDF2(const AWByteString& Password, int32_t SaltSize, int32_t Iterations);
  // Copies SaltLength bytes of Salt.
  TPBKDF2(const AWByteString& Password, const uint8_t* Salt, int32_t SaltLength, int32_t Iterations);
  TPBKDF2(const TPBKDF2&) = delete;
  TPBKDF2& operator=(const TPBKDF2&) = delete;

  // The first Cb bytes of PBKDF2 output (ceil(Cb / 20) blocks are computed). The same
  // password, salt and count always give the same bytes; a shorter request is a prefix.
  TSecureBytes GetKeyBytes(int32_t Cb) const;
  void Initialize() {}
  void Reset() {}
  int32_t IterationCount() const { return FIterationNumber; }
  std::vector<uint8_t> GetSaltValue() const { return FSaltValue; }

 private:
  int32_t FIterationNumber;
  std::vector<uint8_t> FSaltValue;
  TSecureBytes FPassword;
};

}  // namespace arkwell
