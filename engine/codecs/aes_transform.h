// TAESCryptoTransform: WinZip AES (AE-1/AE-2) for one entry — PBKDF2-HMAC-SHA1 keys, a salt
// and 2-byte password verifier in front of the data, AES in WinZip's counter mode over the
// compressed data, and a 10-byte HMAC-SHA1 code over the ciphertext behind it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/crypto_transform.h"
#include "engine/codecs/pbkdf2.h"
#include "engine/crypto/aes_block.h"
#include "engine/crypto/secure_memory.h"
#include "engine/crypto/sha1.h"

namespace arkwell {

constexpr uint16_t AESExtraBlockID = 0x9901;
constexpr uint16_t AESCompressionMethod = 99;

class TAESCryptoTransform : public TAWCryptoTransform {
 public:
  static constexpr int32_t KeyIterations = 1000;

  // Strength: key length in bits, 128, 192 or 256 (std::invalid_argument otherwise).
  // Crypt_version: vendor version, 1 (AE-1) or 2 (AE-2). Both carry the 10-byte code; with
  // AE-1 IsDirItemCorrupted also compares the item's CRC-32, which AE-2 leaves out.
  // ActualCompMethod: the real compression method recorded in the extra block.
  TAESCryptoTransform(int32_t Strength, uint16_t Crypt_version, uint16_t ActualCompMethod);
  ~TAESCryptoTransform() override;
  static std::unique_ptr<TAESCryptoTransform> CreateAESEncryption(int32_t KeyLengthBits, uint16_t VersionNumber,
                                                                  uint16_t CompressionMethod);

  void GenerateKey(const AWByteString& Password) override;
  bool CheckPassword(const AWByteString& Password, const TDirItem& Item) override;
  const uint8_t* GetKey() override;
  AWByteString GetPassword() override;
  void Reset() override;
  int32_t DecryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount, uint8_t* OutputBuffer,
                        int32_t OutputOffset) override;
  int32_t EncryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount, uint8_t* OutputBuffer,
                        int32_t OutputOffset) override;
  std::vector<uint8_t> GetFileStorageStartBlock() override;
  void LoadFileStorageStartBlock(TStream& Stream, int64_t Offset) override;
  int32_t GetFileStorageStartBlockSize() override;
  std::vector<uint8_t> GetFileStorageEndBlock() override;
  void LoadFileStorageEndBlock(TStream& Stream, int64_t Offset) override;
  int32_t GetFileStorageEndBlockSize() override;
  bool IsDirItemCorrupted(const TDirItem& Item, uint32_t Crc32) override;
  // ID 0x9901 with 7 data bytes: vendor version, "AE", strength byte (1, 2, 3), real method.
  TAWExtraFieldDataBlock GetExtraFieldData() override;

  // The same checks for callers that hold no directory item (neither uses one).
  // True when Password matches the stored verifier; False when no complete start block was read.
  bool CheckPassword(const AWByteString& Password) const;
  // Finishes the authentication code (once) and compares it, in constant time, with the one
  // read by LoadFileStorageEndBlock. True also when no complete end block was read.
  bool IsAuthenticationFailed();

  uint16_t KeyLengthBytes() const { return FKeyLengthBytes; }

 private:
  void DeriveKeys();
  void EnsureKeys();
  void ApplyKeyStream(uint8_t* Data, size_t Count);
  void CheckReady(const char* Operation);

  std::unique_ptr<TPBKDF2> FKeyGenerator;
  std::unique_ptr<THMACSHA1> FHMAC_Context;
  std::unique_ptr<TAESBlockCipher> FCryptor;
  uint16_t FKeyLengthBytes;
  TSecureBytes FHashKey;
  TSecureBytes FEncryptionKey;
  TSecureBytes FPasswordVerificationValue;  // after LoadFileStorageStartBlock: the stored one
  TSecureBytes FDerivedVerifier;            // the one derived with the current salt
  bool FKeysPending = false;                // GenerateKey stored a password, derivation deferred
  std::vector<uint8_t> FSaltValue;
  std::vector<uint8_t> FAuthenticationCode;
  TSecureBytes FPassword;
  uint16_t FVersion;
  uint16_t FActualCompressionMethod;
  int32_t FAuthenticationCodeSize = 10;

  // Counter mode: the little-endian counter in bytes 0-7 of the block, the unused rest of the
  // last key-stream block, and work space for batches of counter blocks.
  uint64_t FCounter = 0;
  uint8_t FKeyStream[TAESBlockCipher::BlockSize] = {};
  size_t FKeyStreamUsed = TAESBlockCipher::BlockSize;
  TSecureBytes FBatch;

  bool FStartBlockLoaded = false;
  bool FEndBlockLoaded = false;
  bool FMacFinished = false;
  uint8_t FMac[SHA1DigestSize] = {};
};

}  // namespace arkwell
