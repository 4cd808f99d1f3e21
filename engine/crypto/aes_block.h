// AES block encryption (FIPS 197) with a 128-, 192- or 256-bit key, encrypt direction only:
// counter mode never needs the inverse cipher. Backed by Nettle on Linux and CNG on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace arkwell {

class TAESBlockCipher {
 public:
  static constexpr size_t BlockSize = 16;

  // KeyLength must be 16, 24 or 32 (std::invalid_argument otherwise). The key is copied
  // into the library's schedule; the caller keeps and wipes its own copy.
  TAESBlockCipher(const uint8_t* Key, size_t KeyLength);
  ~TAESBlockCipher();
  TAESBlockCipher(const TAESBlockCipher&) = delete;
  TAESBlockCipher& operator=(const TAESBlockCipher&) = delete;

  // Encrypts Blocks independent 16-byte blocks (ECB); In and Out may be the same memory.
  void EncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Blocks);

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace arkwell
