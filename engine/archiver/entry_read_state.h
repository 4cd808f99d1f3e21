// The state of one ReadEntryData call, shared by its steps, and what the reader and the
// password checks have in common: the AES set-up and the verdict on the data.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/decode_chain.h"
#include "engine/container/dir_item.h"
#include "engine/container/zip_records.h"

namespace arkwell {

struct TEntryReadState {
  TStream* Source = nullptr;
  TStream* Dest = nullptr;
  const TDirItem* Item = nullptr;
  bool Encrypted = false;
  std::unique_ptr<TAESCryptoTransform> Transform;  // AES entries only
  TClassicKeys ClassicKeys;                        // classic entries, ready after the password loop
  TAWLocalFileHeader Local;
  int64_t CompSize = 0;    // compressed bytes to read, without encryption headers
  int64_t UncompSize = 0;  // decoded size the directory promises
  int64_t OutTotal = 0;     // decoded bytes that reached Dest
  int32_t Count = 0;
  int64_t StartPosition = 0;
  uint32_t Crc = 0;           // CRC-32 of the decoded bytes
  TEntryFault Fault = TEntryFault::efNone;
};

// Encrypted, marked for WinZip AES by its extra block, and of a version this reader knows.
bool IsAESEntry(const TDirItem& Item);

// The verdict on a whole entry's decoded data (source just behind it): its CRC-32, or its AES
// code (and AE-1's CRC-32); false with the fault recorded.
bool EntryDataChecksOut(TEntryReadState& State);

// A transform ready to read Item's start block: strength from the entry, AE-1 or AE-2 from its
// extra block, keys generated from Password.
std::unique_ptr<TAESCryptoTransform> MakeAESReader(const TDirItem& Item, const AWByteString& Password);

}  // namespace arkwell
