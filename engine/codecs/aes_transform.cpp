// WinZip AES transform: key derivation, counter mode, authentication code, start and end
// blocks, extra block.
#include "engine/codecs/aes_transform.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/wipe_text.h"

namespace arkwell {

namespace {

// The password verifier after the salt is 2 bytes. BatchBlocks caps how many counter blocks
// ApplyKeyStream encrypts in one call, so FBatch holds 256 × 16 = 4096 bytes.
constexpr size_t VerifierSize = 2;
constexpr size_t BatchBlocks = 256;

}  // namespace

// The key length in bytes is Strength / 8: 128 gives 16, 192 gives 24 and 256 gives 32.
TAESCryptoTransform::TAESCryptoTransform(int32_t Strength, uint16_t Crypt_version, uint16_t ActualCompMethod)
    : FKeyLengthBytes(static_cast<uint16_t>(Strength / 8)),
      FVersion(Crypt_version),
      FActualCompressionMethod(ActualCompMethod) {
  if (Strength != 128 && Strength != 192 && Strength != 256)
    throw std::invalid_argument("AES strength must be 128, 192 or 256 bits");
}

// Only the fixed arrays are wiped here: the unused key stream and the finished HMAC.
TAESCryptoTransform::~TAESCryptoTransform() {
  SecureZero(FKeyStream, sizeof(FKeyStream));
  SecureZero(FMac, sizeof(FMac));
}

std::unique_ptr<TAESCryptoTransform> TAESCryptoTransform::CreateAESEncryption(int32_t KeyLengthBits,
                                                                              uint16_t VersionNumber,
                                                                              uint16_t CompressionMethod) {
  return std::make_unique<TAESCryptoTransform>(KeyLengthBits, VersionNumber, CompressionMethod);
}

void TAESCryptoTransform::GenerateKey(const AWByteString& Password) {
  // A fresh buffer: the old one, freed, is wiped whatever the lengths.
  FPassword = TSecureBytes(Password.begin(), Password.end());
  // A reader with no salt yet takes one of half the key length (8 bytes for 128-bit) from a new
  // TPBKDF2, so that derivation has a salt to use. LoadFileStorageStartBlock replaces it with the
  // stored salt.
  if (FTransformMode == TCryptoTransformMode::Decryption) {
    if (FSaltValue.empty()) FSaltValue = TPBKDF2(Password, FKeyLengthBytes / 2, KeyIterations).GetSaltValue();
    // A reader derives again as soon as it loads the stored salt, so the keys for this salt
    // are made only if something needs them first: one derivation per entry, not three.
    FKeysPending = true;
    return;
  }
  // A writer takes a new salt on every call and derives at once, so each GenerateKey gives the
  // entry fresh keys, and the start block written later carries this salt.
  FSaltValue = TPBKDF2(Password, FKeyLengthBytes / 2, KeyIterations).GetSaltValue();
  DeriveKeys();
}

void TAESCryptoTransform::EnsureKeys() {
  if (FKeysPending) DeriveKeys();
}

void TAESCryptoTransform::DeriveKeys() {
  const size_t KeyBytes = FKeyLengthBytes;
  // The password is copied into a plain string only for the generator and is wiped straight after.
  AWByteString Password(FPassword.begin(), FPassword.end());
  FKeyGenerator = std::make_unique<TPBKDF2>(Password, FSaltValue.data(), static_cast<int32_t>(FSaltValue.size()),
                                            KeyIterations);
  WipeText(Password);
  // One PBKDF2 output of 2 × key + 2 bytes is cut into the AES key, the HMAC key and the verifier:
  // for 256 bits, 32 + 32 + 2 = 66 bytes.
  const TSecureBytes Derived = FKeyGenerator->GetKeyBytes(static_cast<int32_t>(2 * KeyBytes + VerifierSize));
  FEncryptionKey.assign(Derived.begin(), Derived.begin() + KeyBytes);
  FHashKey.assign(Derived.begin() + KeyBytes, Derived.begin() + 2 * KeyBytes);
  FPasswordVerificationValue.assign(Derived.begin() + 2 * KeyBytes, Derived.end());
  FDerivedVerifier = FPasswordVerificationValue;
  FKeysPending = false;

  FHMAC_Context = std::make_unique<THMACSHA1>(FHashKey.data(), FHashKey.size());
  FCryptor = std::make_unique<TAESBlockCipher>(FEncryptionKey.data(), FEncryptionKey.size());
  // New keys restart the stream. The first block uses counter 1, no leftover key stream is reused,
  // and the code is open again for Update.
  FCounter = 0;
  FKeyStreamUsed = TAESBlockCipher::BlockSize;
  FMacFinished = false;
  FBatch.assign(BatchBlocks * TAESBlockCipher::BlockSize, 0);
}

bool TAESCryptoTransform::CheckPassword(const AWByteString& Password, const TDirItem& /*Item*/) {
  return CheckPassword(Password);
}

bool TAESCryptoTransform::CheckPassword(const AWByteString& Password) const {
  // Without a complete start block there is no stored verifier, so every password fails.
  if (!FStartBlockLoaded || FPasswordVerificationValue.size() != VerifierSize) return false;
  // The password the keys were just derived from needs no second derivation.
  if (!FKeysPending && FDerivedVerifier.size() == VerifierSize && Password.size() == FPassword.size() &&
      ConstantTimeEqual(Password.data(), FPassword.data(), FPassword.size()))
    return ConstantTimeEqual(FDerivedVerifier.data(), FPasswordVerificationValue.data(), VerifierSize);
  // Any other password takes a full derivation with the stored salt. Only its last 2 bytes are
  // compared, at offset 2 × key length (32 for 128-bit).
  TPBKDF2 Generator(Password, FSaltValue.data(), static_cast<int32_t>(FSaltValue.size()), KeyIterations);
  const TSecureBytes Derived = Generator.GetKeyBytes(static_cast<int32_t>(2 * FKeyLengthBytes + VerifierSize));
  return ConstantTimeEqual(Derived.data() + 2 * FKeyLengthBytes, FPasswordVerificationValue.data(), VerifierSize);
}

const uint8_t* TAESCryptoTransform::GetKey() {
  EnsureKeys();
  // Returns null when no key has been derived, for example after Reset.
  return FEncryptionKey.empty() ? nullptr : FEncryptionKey.data();
}

AWByteString TAESCryptoTransform::GetPassword() { return AWByteString(FPassword.begin(), FPassword.end()); }

// The strength stays: it is a property of the entry, not key material.
void TAESCryptoTransform::Reset() {
  WipeBytes(FPassword);
  FKeyGenerator.reset();
  FHMAC_Context.reset();
  FCryptor.reset();
  WipeBytes(FHashKey);
  WipeBytes(FEncryptionKey);
  WipeBytes(FPasswordVerificationValue);
  WipeBytes(FDerivedVerifier);
  WipeBytes(FBatch);
  // FKeysPending is cleared along with the wiped password, so EnsureKeys will not derive from it.
  // Until GenerateKey runs again, CheckReady throws.
  FKeysPending = false;
  FSaltValue.clear();
  FAuthenticationCode.clear();
  SecureZero(FKeyStream, sizeof(FKeyStream));
  FKeyStreamUsed = TAESBlockCipher::BlockSize;
  FCounter = 0;
  FStartBlockLoaded = FEndBlockLoaded = FMacFinished = false;
}

void TAESCryptoTransform::CheckReady(const char* Operation) {
  // A derivation that GenerateKey deferred is carried out here, at the first use that needs the
  // keys.
  EnsureKeys();
  if (!FCryptor || !FHMAC_Context) throw std::logic_error(std::string(Operation) + " before GenerateKey");
}

void TAESCryptoTransform::ApplyKeyStream(uint8_t* Data, size_t Count) {
  constexpr size_t B = TAESBlockCipher::BlockSize;
  size_t I = 0;
  while (I < Count && FKeyStreamUsed < B) Data[I++] ^= FKeyStream[FKeyStreamUsed++];

  uint8_t* Batch = FBatch.data();
  // Whole blocks go in batches of at most 256: counters are written into FBatch, encrypted in one
  // EncryptBlocks call, and XORed into the data.
  while (Count - I >= B) {
    size_t Blocks = (Count - I) / B;
    if (Blocks > BatchBlocks) Blocks = BatchBlocks;
    for (size_t K = 0; K < Blocks; ++K) {
      uint64_t C = ++FCounter;
      uint8_t* Block = Batch + K * B;
      for (size_t J = 0; J < 8; ++J, C >>= 8) Block[J] = static_cast<uint8_t>(C);
      // Bytes 8 to 15 must be zeroed again for each block, because the previous batch was
      // encrypted in place over them.
      std::memset(Block + 8, 0, 8);
    }
    FCryptor->EncryptBlocks(Batch, Batch, Blocks);
    const size_t N = Blocks * B;
    for (size_t K = 0; K < N; ++K) Data[I + K] ^= Batch[K];
    I += N;
  }

  // A tail shorter than a block takes one more counter block into FKeyStream and keeps the unused
  // bytes for the next call. For example, 40 bytes from a fresh state use counters 1 and 2 for 32
  // bytes and counter 3 for the last 8, leaving 8 key-stream bytes.
  if (I < Count) {
    uint64_t C = ++FCounter;
    uint8_t Block[B] = {};
    for (size_t J = 0; J < 8; ++J, C >>= 8) Block[J] = static_cast<uint8_t>(C);
    FCryptor->EncryptBlocks(Block, FKeyStream, 1);
    FKeyStreamUsed = 0;
    while (I < Count) Data[I++] ^= FKeyStream[FKeyStreamUsed++];
  }
}

int32_t TAESCryptoTransform::DecryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount,
                                           uint8_t* OutputBuffer, int32_t OutputOffset) {
  // Arguments are checked before CheckReady, so bad ones throw invalid_argument even without keys.
  // Zero bytes leave the stream and the code untouched.
  if (InputOffset < 0 || InputCount < 0 || OutputOffset < 0) throw std::invalid_argument("negative offset or count");
  CheckReady("DecryptBuffer");
  if (InputCount == 0) return 0;
  const uint8_t* In = InputBuffer + InputOffset;
  uint8_t* Out = OutputBuffer + OutputOffset;
  // The code covers the ciphertext: take it before the output may overwrite it.
  FHMAC_Context->Update(In, static_cast<size_t>(InputCount));
  // memmove lets In and Out overlap or be the same buffer; the key stream is then applied in
  // place.
  if (Out != In) std::memmove(Out, In, static_cast<size_t>(InputCount));
  ApplyKeyStream(Out, static_cast<size_t>(InputCount));
  return InputCount;
}

int32_t TAESCryptoTransform::EncryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount,
                                           uint8_t* OutputBuffer, int32_t OutputOffset) {
  if (InputOffset < 0 || InputCount < 0 || OutputOffset < 0) throw std::invalid_argument("negative offset or count");
  CheckReady("EncryptBuffer");
  if (InputCount == 0) return 0;
  const uint8_t* In = InputBuffer + InputOffset;
  uint8_t* Out = OutputBuffer + OutputOffset;
  if (Out != In) std::memmove(Out, In, static_cast<size_t>(InputCount));
  ApplyKeyStream(Out, static_cast<size_t>(InputCount));
  // The code is updated after encryption, over the ciphertext, which matches what DecryptBuffer
  // takes before decrypting.
  FHMAC_Context->Update(Out, static_cast<size_t>(InputCount));
  return InputCount;
}

std::vector<uint8_t> TAESCryptoTransform::GetFileStorageStartBlock() {
  EnsureKeys();
  // The block is the salt followed by the verifier: for 128 bits, 8 + 2 = 10 bytes, matching
  // GetFileStorageStartBlockSize.
  std::vector<uint8_t> Block(FSaltValue);
  Block.insert(Block.end(), FPasswordVerificationValue.begin(), FPasswordVerificationValue.end());
  return Block;
}

int32_t TAESCryptoTransform::GetFileStorageStartBlockSize() {
  return static_cast<int32_t>(FKeyLengthBytes / 2 + VerifierSize);
}

void TAESCryptoTransform::LoadFileStorageStartBlock(TStream& Stream, int64_t Offset) {
  FStartBlockLoaded = false;
  // Offset is relative to the current position; zero reads from where the stream stands.
  if (Offset != 0) Stream.Seek(Offset, TSeekOrigin::soCurrent);
  const size_t SaltSize = FKeyLengthBytes / 2;
  std::vector<uint8_t> Block(SaltSize + VerifierSize);
  const int64_t Got = Stream.Read(Block.data(), static_cast<int64_t>(Block.size()));
  // A block cut short by the end of the stream fails the verifier check; its bytes are
  // never compared as if they had been read.
  if (Got != static_cast<int64_t>(Block.size())) {
    WipeBytes(FPasswordVerificationValue);
    return;
  }
  FSaltValue.assign(Block.begin(), Block.begin() + SaltSize);
  // DeriveKeys sets FPasswordVerificationValue to the derived verifier, so the stored one must be
  // assigned after it. FDerivedVerifier keeps the derived one for CheckPassword.
  DeriveKeys();
  FPasswordVerificationValue.assign(Block.begin() + SaltSize, Block.end());
  FStartBlockLoaded = true;
}

std::vector<uint8_t> TAESCryptoTransform::GetFileStorageEndBlock() {
  CheckReady("GetFileStorageEndBlock");
  // The HMAC is finished only once, because IsAuthenticationFailed may finish it too. Only its
  // first 10 bytes form the stored code.
  if (!FMacFinished) {
    FHMAC_Context->Final(FMac);
    FMacFinished = true;
  }
  FAuthenticationCode.assign(FMac, FMac + FAuthenticationCodeSize);
  return FAuthenticationCode;
}

void TAESCryptoTransform::LoadFileStorageEndBlock(TStream& Stream, int64_t Offset) {
  FEndBlockLoaded = false;
  if (Offset != 0) Stream.Seek(Offset, TSeekOrigin::soCurrent);
  // The buffer is zero-filled to full size first. FEndBlockLoaded is set only when all 10 bytes
  // were read, so a short read makes IsAuthenticationFailed report failure.
  FAuthenticationCode.assign(static_cast<size_t>(FAuthenticationCodeSize), 0);
  const int64_t Got = Stream.Read(FAuthenticationCode.data(), FAuthenticationCodeSize);
  FEndBlockLoaded = Got == FAuthenticationCodeSize;
}

int32_t TAESCryptoTransform::GetFileStorageEndBlockSize() { return FAuthenticationCodeSize; }

bool TAESCryptoTransform::IsDirItemCorrupted(const TDirItem& Item, uint32_t Crc32) {
  const bool Failed = IsAuthenticationFailed();
  // AE-1 also fails when the item's CRC-32 differs from Crc32; AE-2 relies on the code alone.
  if (FVersion == 1) return Failed || Item.CentralDir.crc32 != Crc32;
  return Failed;
}

bool TAESCryptoTransform::IsAuthenticationFailed() {
  EnsureKeys();
  // Missing keys or a missing end block count as failure, never as success.
  if (!FCryptor || !FHMAC_Context || !FEndBlockLoaded) return true;
  if (!FMacFinished) {
    FHMAC_Context->Final(FMac);
    FMacFinished = true;
  }
  return !ConstantTimeEqual(FMac, FAuthenticationCode.data(), static_cast<size_t>(FAuthenticationCodeSize));
}

TAWExtraFieldDataBlock TAESCryptoTransform::GetExtraFieldData() {
  // The strength byte is 1, 2 or 3 for 16, 24 or 32 key bytes (16 / 8 − 1 = 1). The version and
  // the real method are written low byte first.
  const uint8_t StrengthByte = static_cast<uint8_t>(FKeyLengthBytes / 8 - 1);
  const uint8_t Data[7] = {static_cast<uint8_t>(FVersion & 0xFF), static_cast<uint8_t>(FVersion >> 8),
                           'A', 'E',
                           StrengthByte,
                           static_cast<uint8_t>(FActualCompressionMethod & 0xFF),
                           static_cast<uint8_t>(FActualCompressionMethod >> 8)};
  return TAWExtraFieldDataBlock(AESExtraBlockID, Data, sizeof(Data));
}

}  // namespace arkwell
