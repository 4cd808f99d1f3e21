// The directory item: one entry's central header, decoded name, comment, extra blocks and the
// state of the operation that is running on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/container/entry_enums.h"
#include "engine/container/zip_records.h"
#include "platform/aw_types.h"

namespace arkwell {

// One block of an extra field. The item owns pData; copies of a block copy its bytes.
struct TAWExtraFieldDataBlock {
  uint16_t headerID = 0;
  uint16_t dataSize = 0;      // bytes held in pData
  std::unique_ptr<uint8_t[]> pData;  // null when dataSize is 0

  TAWExtraFieldDataBlock() = default;
  TAWExtraFieldDataBlock(uint16_t ID, const uint8_t* Data, uint16_t Size);
  TAWExtraFieldDataBlock(const TAWExtraFieldDataBlock& Other);
  TAWExtraFieldDataBlock& operator=(const TAWExtraFieldDataBlock& Other);
  TAWExtraFieldDataBlock(TAWExtraFieldDataBlock&&) noexcept = default;
  TAWExtraFieldDataBlock& operator=(TAWExtraFieldDataBlock&&) noexcept = default;
};

// Fields only an update, add or rename uses; kept apart so that a loaded directory stays small.
struct TDirItemUpdateInfo {
  AWString OldName;       // the previous name while a rename is in progress
  AWByteString Password;  // the password in force when the entry was added
  AWString SrcFileName;   // source file of an entry being added or updated
  bool UseOldRijndael = false;
};

struct TDirItem {
  TAWZipCentralDir CentralDir;
  AWString Name;           // the key of the name index; "/" separators
  AWByteString Comment;    // raw bytes, commentLength of them
  std::vector<TAWExtraFieldDataBlock> ExtraFields;  // every central extra block, file order
  TAWZip64ExtendedInfo Zip64ExtInfo;
  TAWCryptoAlgorithm AWEncryptionAlgorithm = caPkzipClassic;
  bool bHugeFile = false;  // carries a Zip64 block, or needs Zip64 values
  bool Modified = false;
  bool Tagged = false;     // selected for the operation in progress
  uint8_t CompressionMode = 0;  // level 0..9 for (re)compression
  TAWProcessOperation Operation = poAdd;
  uint16_t CompressionMethod = 0;  // compMethod, or the AES block's actual method

  TDirItem() = default;
  TDirItem(const TDirItem& Other);
  TDirItem& operator=(const TDirItem& Other);
  TDirItem(TDirItem&&) noexcept = default;
  TDirItem& operator=(TDirItem&&) noexcept = default;

  // The update-only fields, created on first use.
  TDirItemUpdateInfo& UpdateInfo();
  // The update-only fields, or null when none were ever set.
  const TDirItemUpdateInfo* FindUpdateInfo() const { return FUpdate.get(); }

  // Sizes and offset with the Zip64 value taken when the 4-byte field holds the marker.
  int64_t CompressedSize() const;
  int64_t UncompressedSize() const;
  int64_t LocalHeaderOffset() const;
  // The DOS folder attribute, or a name ending in "/": Java's ZipOutputStream and others store
  // folders with no attributes at all.
  bool IsFolder() const { return (CentralDir.externalAttr & 0x10) != 0 || (!Name.empty() && Name.back() == u'/'); }

  // Releases the extra block data.
  void FreeExtraFields();

 private:
  std::unique_ptr<TDirItemUpdateInfo> FUpdate;
};

using PDirItem = TDirItem*;

}  // namespace arkwell
