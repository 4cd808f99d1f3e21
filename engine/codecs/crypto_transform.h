// TAWCryptoTransform: the interface through which the entry reader and writer drive a
// block-structured encryption scheme (WinZip AES is the one implementation).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container/dir_item.h"
#include "platform/aw_types.h"
#include "platform/stream.h"

namespace arkwell {

enum class TCryptoTransformMode : uint8_t { Encryption = 0, Decryption = 1 };

// Call order, reading one entry:
//   construct → Initialize(Decryption, Item) → GenerateKey(password)
//   → LoadFileStorageStartBlock(Stream, 0) → CheckPassword(password, Item)
//     (a password loop may go back to GenerateKey with another password and read the start
//      block again; every derivation restarts the cipher and the authentication code)
//   → DecryptBuffer per chunk → LoadFileStorageEndBlock(Stream, 0)
//   → IsDirItemCorrupted(Item, Crc32) → destroy.
// Writing one entry:
//   construct → Initialize(Encryption, Item) → GenerateKey(password)
//   → GetFileStorageStartBlock / GetFileStorageStartBlockSize → EncryptBuffer per chunk
//   → GetFileStorageEndBlock / GetFileStorageEndBlockSize → destroy.
// The authentication code is finished exactly once per entry, by GetFileStorageEndBlock
// (writing) or IsDirItemCorrupted (reading), after the last data byte.
class TAWCryptoTransform {
 public:
  TAWCryptoTransform() = default;
  virtual ~TAWCryptoTransform() = default;
  TAWCryptoTransform(const TAWCryptoTransform&) = delete;
  TAWCryptoTransform& operator=(const TAWCryptoTransform&) = delete;

  // Stores the password and derives the keys; makes a fresh salt first when encrypting or
  // when no salt is held yet.
  virtual void GenerateKey(const AWByteString& Password) = 0;
  // True when Password matches the verifier read by LoadFileStorageStartBlock; leaves the
  // transform's keys alone.
  virtual bool CheckPassword(const AWByteString& Password, const TDirItem& Item) = 0;
  // The encryption key buffer (null before GenerateKey).
  virtual const uint8_t* GetKey() = 0;
  virtual AWByteString GetPassword() = 0;
  // Sets the direction; comes before GenerateKey.
  virtual void Initialize(TCryptoTransformMode Mode, const TDirItem& Item);
  // Drops the password and all key material.
  virtual void Reset() = 0;
  // Decrypt / encrypt InputCount bytes from InputBuffer[InputOffset...] into
  // OutputBuffer[OutputOffset...]; the two may be the same memory. Return InputCount.
  virtual int32_t DecryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount,
                                uint8_t* OutputBuffer, int32_t OutputOffset) = 0;
  virtual int32_t EncryptBuffer(const uint8_t* InputBuffer, int32_t InputOffset, int32_t InputCount,
                                uint8_t* OutputBuffer, int32_t OutputOffset) = 0;
  // The bytes written in front of the entry's data.
  virtual std::vector<uint8_t> GetFileStorageStartBlock() = 0;
  // Moves Stream by Offset from its position and reads the start block from there.
  virtual void LoadFileStorageStartBlock(TStream& Stream, int64_t Offset) = 0;
  virtual int32_t GetFileStorageStartBlockSize() = 0;
  // The bytes written after the entry's data; empty when the scheme has none.
  virtual std::vector<uint8_t> GetFileStorageEndBlock() = 0;
  virtual void LoadFileStorageEndBlock(TStream& Stream, int64_t Offset) = 0;
  virtual int32_t GetFileStorageEndBlockSize() = 0;
  // After all data has passed: True when the entry fails the scheme's integrity check.
  // Crc32 is computed over the decompressed data.
  virtual bool IsDirItemCorrupted(const TDirItem& Item, uint32_t Crc32) = 0;
  // The extra block the scheme needs in the entry's headers; the receiver owns its data.
  virtual TAWExtraFieldDataBlock GetExtraFieldData() = 0;

  TCryptoTransformMode TransformMode() const { return FTransformMode; }

 protected:
  TCryptoTransformMode FTransformMode = TCryptoTransformMode::Decryption;
};

}  // namespace arkwell
