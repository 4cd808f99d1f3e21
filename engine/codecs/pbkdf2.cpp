// PBKDF2-HMAC-SHA1 and its random salts.
#include "engine/codecs/pbkdf2.h"

#include <stdexcept>

#include "engine/crypto/sha1.h"
#include "platform/random.h"

namespace arkwell {

namespace {

// Both constructors call this before touching the salt, so a negative length never reaches resize
// or assign, and a count below one is refused.
void CheckArguments(int32_t SaltLength, int32_t Iterations) {
  if (SaltLength < 0) throw std::invalid_argument("PBKDF2 salt length is negative");
  if (Iterations < 1) throw std::invalid_argument("PBKDF2 needs at least one iteration");
}

// Salt bytes uniform over 0..254: draw bytes and redraw every 255.
void FillSalt(std::vector<uint8_t>& Salt) {
  // Draws 64 bytes at a time and keeps only those other than 0xFF, so a draw may fill fewer slots
  // than it has bytes; the loop ends once every salt byte is set.
  size_t Filled = 0;
  uint8_t Pool[64];
  while (Filled < Salt.size()) {
    SecureRandomBytes(Pool, sizeof(Pool));
    for (size_t I = 0; I < sizeof(Pool) && Filled < Salt.size(); ++I)
      if (Pool[I] != 0xFF) Salt[Filled++] = Pool[I];
  }
  // The pool may still hold unused random bytes, so it is wiped before it goes out of scope.
  SecureZero(Pool, sizeof(Pool));
}

}  // namespace

TPBKDF2::TPBKDF2(const AWByteString& Password, int32_t SaltSize, int32_t Iterations)
    : FIterationNumber(Iterations), FPassword(Password.begin(), Password.end()) {
  CheckArguments(SaltSize, Iterations);
  FSaltValue.resize(static_cast<size_t>(SaltSize));
  FillSalt(FSaltValue);
}

TPBKDF2::TPBKDF2(const AWByteString& Password, const uint8_t* Salt, int32_t SaltLength, int32_t Iterations)
    : FIterationNumber(Iterations), FPassword(Password.begin(), Password.end()) {
  CheckArguments(SaltLength, Iterations);
  FSaltValue.assign(Salt, Salt + SaltLength);
}

TSecureBytes TPBKDF2::GetKeyBytes(int32_t Cb) const {
  if (Cb < 0) throw std::invalid_argument("PBKDF2 output length is negative");
  TSecureBytes Result(static_cast<size_t>(Cb));
  THMACSHA1 Prf(FPassword.data(), FPassword.size());
  uint8_t U[SHA1DigestSize];
  uint8_t Block[SHA1DigestSize];
  size_t Done = 0;
  // Block indices start at 1 and are hashed big-endian after the salt. For example, Cb = 32 makes
  // two blocks and takes all 20 bytes of the first and 12 of the second; Cb = 0 computes no block.
  for (uint32_t Index = 1; Done < Result.size(); ++Index) {
    const uint8_t Counter[4] = {static_cast<uint8_t>(Index >> 24), static_cast<uint8_t>(Index >> 16),
                                static_cast<uint8_t>(Index >> 8), static_cast<uint8_t>(Index)};
    Prf.Update(FSaltValue.data(), FSaltValue.size());
    Prf.Update(Counter, sizeof(Counter));
    Prf.Final(U);
    for (size_t I = 0; I < SHA1DigestSize; ++I) Block[I] = U[I];
    // Each further round hashes the previous U and XORs it into Block; with one iteration Block is
    // just the first U.
    for (int32_t J = 1; J < FIterationNumber; ++J) {
      Prf.Update(U, sizeof(U));
      Prf.Final(U);
      for (size_t I = 0; I < SHA1DigestSize; ++I) Block[I] ^= U[I];
    }
    for (size_t I = 0; I < SHA1DigestSize && Done < Result.size(); ++I) Result[Done++] = Block[I];
  }
  SecureZero(U, sizeof(U));
  SecureZero(Block, sizeof(Block));
  return Result;
}

}  // namespace arkwell
