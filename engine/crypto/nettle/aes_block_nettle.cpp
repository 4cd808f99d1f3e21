// TAESBlockCipher over Nettle's fixed-size AES contexts.
#include <nettle/aes.h>

#include <stdexcept>

#include "engine/crypto/aes_block.h"
#include "engine/crypto/secure_memory.h"

namespace arkwell {

// Only the context that matches KeyLength is set up. EncryptBlocks relies on KeyLength to pick the
// same union member.
struct TAESBlockCipher::TImpl {
  size_t KeyLength = 0;
  union {
    aes128_ctx Ctx128;
    aes192_ctx Ctx192;
    aes256_ctx Ctx256;
  };
  // Leaves the union unset; the constructor below fills the member that its key length chooses.
  TImpl() {}
  // Wipes the whole object, including the expanded key schedule of whichever context was used.
  ~TImpl() { SecureZero(this, sizeof(*this)); }
};

TAESBlockCipher::TAESBlockCipher(const uint8_t* Key, size_t KeyLength) : FImpl(std::make_unique<TImpl>()) {
  switch (KeyLength) {
    case 16: aes128_set_encrypt_key(&FImpl->Ctx128, Key); break;
    case 24: aes192_set_encrypt_key(&FImpl->Ctx192, Key); break;
    case 32: aes256_set_encrypt_key(&FImpl->Ctx256, Key); break;
    // When this throws, KeyLength is never set and the FImpl member is destroyed, which wipes it.
    default: throw std::invalid_argument("AES key length must be 16, 24 or 32 bytes");
  }
  FImpl->KeyLength = KeyLength;
}

TAESBlockCipher::~TAESBlockCipher() = default;

void TAESBlockCipher::EncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Blocks) {
  const size_t Length = Blocks * BlockSize;
  switch (FImpl->KeyLength) {
    case 16: aes128_encrypt(&FImpl->Ctx128, Length, Out, In); break;
    case 24: aes192_encrypt(&FImpl->Ctx192, Length, Out, In); break;
    // The default case covers only 32-byte keys, because the constructor accepts nothing but 16,
    // 24 or 32.
    default: aes256_encrypt(&FImpl->Ctx256, Length, Out, In); break;
  }
}

}  // namespace arkwell
