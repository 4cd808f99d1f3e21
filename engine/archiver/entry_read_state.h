// The state of one ReadEntryData call, shared by its steps, and what the reader and the
// password checks have in common: the AES set-up and the verdict on the data.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/codecs/aes_transform.h"
#include "engine/codecs/classic_cipher.h"
#include "engine/codecs/decode_chunk.h"
#include "engine/container/dir_item.h"
#include "engine/container/zip_records.h"

namespace arkwell {

// The first thing found wrong with an entry's data; the reader names it after its message.
enum class TEntryFault {
  efNone,
  efLocalHeader,     // the local header offset lies outside the archive
  efSizes,           // the directory's sizes do not fit a 64-bit count
  efMethod,          // a compression method this reader does not decode
  efEncryption,      // an encryption this reader cannot undo
  efDecoder,         // the inflate decoder could not be set up
  efDataEnds,        // fewer compressed bytes than the entry needs
  efDataError,       // inflate found the deflate data damaged
  efTooLong,         // the data decodes to more bytes than the directory's size
  efShort,           // ... to fewer bytes than that
  efCrc,             // the decoded data's CRC-32 is not the directory's
  efAuthentication,  // the AES authentication code does not match
};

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
  int64_t TotalRead = 0;
  int64_t OutTotal = 0;
  int32_t Count = 0;
  int64_t StartPosition = 0;
  TDecodeChunkState Decoder;  // holds the running CRC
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
