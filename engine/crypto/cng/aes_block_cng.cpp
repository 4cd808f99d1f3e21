// TAESBlockCipher over a CNG symmetric key in ECB mode; counter mode batches its counter
// blocks so that one BCryptEncrypt call covers many of them.
#include <stdexcept>

#include "engine/crypto/aes_block.h"
#include "engine/crypto/cng/cng_provider.h"

namespace arkwell {

struct TAESBlockCipher::TImpl {
  BCRYPT_KEY_HANDLE Key = nullptr;
  ~TImpl() {
    if (Key != nullptr) BCryptDestroyKey(Key);
  }
};

TAESBlockCipher::TAESBlockCipher(const uint8_t* Key, size_t KeyLength) : FImpl(std::make_unique<TImpl>()) {
  if (KeyLength != 16 && KeyLength != 24 && KeyLength != 32)
    throw std::invalid_argument("AES key length must be 16, 24 or 32 bytes");
  cng::Check(BCryptGenerateSymmetricKey(cng::Provider(cng::TProvider::AES_ECB), &FImpl->Key, nullptr, 0,
                                        const_cast<PUCHAR>(Key), static_cast<ULONG>(KeyLength), 0),
             u"BCryptGenerateSymmetricKey");
}

TAESBlockCipher::~TAESBlockCipher() = default;

void TAESBlockCipher::EncryptBlocks(const uint8_t* In, uint8_t* Out, size_t Blocks) {
  // Bounded so that each call's length fits a ULONG.
  constexpr size_t MaxBlocksPerCall = 1u << 20;
  while (Blocks > 0) {
    const size_t N = Blocks < MaxBlocksPerCall ? Blocks : MaxBlocksPerCall;
    const ULONG Length = static_cast<ULONG>(N * BlockSize);
    ULONG Done = 0;
    cng::Check(BCryptEncrypt(FImpl->Key, const_cast<PUCHAR>(In), Length, nullptr, nullptr, 0, Out, Length, &Done, 0),
               u"BCryptEncrypt");
    In += Length;
    Out += Length;
    Blocks -= N;
  }
}

}  // namespace arkwell
