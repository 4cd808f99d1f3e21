// The directory item: one entry's central header and its name, extra field and comment, with
// the state of the operation that is running on it. Fixed size: the variable parts live in the
// directory's arena (or, for an item outside a directory or changed since loading, in a block
// the item owns).
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/container/entry_enums.h"
#include "engine/container/zip_records.h"
#include "platform/aw_types.h"

namespace arkwell {

// One block of an extra field that owns its bytes (what a crypto transform hands over).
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

// One block of an item's extra field, pointing into the item's storage.
struct TAWExtraBlockView {
  uint16_t headerID = 0;
  uint16_t dataSize = 0;
  const uint8_t* pData = nullptr;
};

// The blocks of a well-formed extra field (every block's size fits what follows it), in file
// order. The item keeps its extra field in that form, so walking needs no bounds checks.
class TAWExtraBlocks {
 public:
  class iterator {
   public:
    using value_type = TAWExtraBlockView;
    using reference = TAWExtraBlockView;
    using pointer = void;
    using difference_type = std::ptrdiff_t;
    using iterator_category = std::forward_iterator_tag;
    iterator() = default;
    explicit iterator(const uint8_t* P) : FP(P) {}
    TAWExtraBlockView operator*() const {
      return {static_cast<uint16_t>(FP[0] | FP[1] << 8), static_cast<uint16_t>(FP[2] | FP[3] << 8), FP + 4};
    }
    iterator& operator++() {
      FP += 4 + (FP[2] | FP[3] << 8);
      return *this;
    }
    iterator operator++(int) {
      iterator T = *this;
      ++*this;
      return T;
    }
    bool operator==(const iterator& O) const { return FP == O.FP; }

   private:
    const uint8_t* FP = nullptr;
  };

  TAWExtraBlocks(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  iterator begin() const { return iterator(FData); }
  iterator end() const { return iterator(FData + FSize); }
  bool empty() const { return FSize == 0; }
  size_t size() const { return static_cast<size_t>(std::distance(begin(), end())); }
  TAWExtraBlockView operator[](size_t Index) const { return *std::next(begin(), static_cast<std::ptrdiff_t>(Index)); }

 private:
  const uint8_t* FData;
  size_t FSize;
};

// True when every block's size fits what follows it and no bytes are left over.
bool IsWellFormedExtraField(const uint8_t* Data, size_t Size);
// The blocks of an extra field with each size cut to what the field holds; left-over bytes
// too few for a block header are dropped.
std::vector<uint8_t> WellFormedExtraField(const uint8_t* Data, size_t Size);

// Fields only an update, add or rename uses; kept apart so that a loaded directory stays small.
struct TDirItemUpdateInfo {
  AWString OldName;       // the previous name while a rename is in progress
  AWByteString Password;  // the password in force when the entry was added
  AWString SrcFileName;   // source file of an entry being added or updated
  bool UseOldRijndael = false;
};

// What few items need, on the heap: the update fields, Zip64 values and the item's own copy of
// its name, extra field and comment.
struct TDirItemSlow;

struct TDirItem {
  TAWZipCentralDir CentralDir;
  TAWCryptoAlgorithm AWEncryptionAlgorithm = caPkzipClassic;
  bool bHugeFile = false;  // carries a Zip64 block, or needs Zip64 values
  bool Modified = false;
  bool Tagged = false;     // selected for the operation in progress
  uint8_t CompressionMode = 0;  // level 0..9 for (re)compression
  TAWProcessOperation Operation = poAdd;
  uint16_t CompressionMethod = 0;  // compMethod, or the AES block's actual method

  TDirItem();
  ~TDirItem();
  // A copy owns its name, extra field and comment: it may outlive the directory it came from.
  TDirItem(const TDirItem& Other);
  TDirItem& operator=(const TDirItem& Other);
  TDirItem(TDirItem&& Other) noexcept;
  TDirItem& operator=(TDirItem&& Other) noexcept;

  // The key of the name index; "/" separators. Change it through TAWDirArray::SetItemName for
  // an item in a directory, so that the index follows.
  std::u16string_view Name() const { return {FVar, FNameLength}; }
  void SetName(std::u16string_view Value);
  // Raw bytes.
  std::string_view Comment() const { return {reinterpret_cast<const char*>(FVar + FNameLength), FCommentLength}; }
  void SetComment(std::string_view Value);
  // Every central extra block, file order, in the form [ID][size][data]...
  std::span<const uint8_t> ExtraField() const { return {ExtraData(), FExtraLength}; }
  TAWExtraBlocks ExtraFields() const { return {ExtraData(), FExtraLength}; }
  // Sets the extra field from raw bytes; a block whose size runs past the end is cut to what
  // the field holds.
  void SetExtraField(const uint8_t* Data, size_t Size);
  void AddExtraField(uint16_t ID, const uint8_t* Data, uint16_t Size);
  // Releases the extra field.
  void FreeExtraFields();

  // The values behind the marker fields (zeros when none were set).
  const TAWZip64ExtendedInfo& Zip64ExtInfo() const;
  TAWZip64ExtendedInfo& MutableZip64ExtInfo();

  // The update-only fields, created on first use.
  TDirItemUpdateInfo& UpdateInfo();
  // The update-only fields, or null when none were ever set.
  const TDirItemUpdateInfo* FindUpdateInfo() const;

  // Sizes and offset with the Zip64 value taken when the 4-byte field holds the marker.
  int64_t CompressedSize() const;
  int64_t UncompressedSize() const;
  int64_t LocalHeaderOffset() const;
  // The DOS folder attribute, or a name ending in "/": Java's ZipOutputStream and others store
  // folders with no attributes at all.
  bool IsFolder() const {
    return (CentralDir.externalAttr & 0x10) != 0 || (FNameLength > 0 && FVar[FNameLength - 1] == u'/');
  }

  // Bytes of the variable part: the name's UTF-16 units, then the comment, then the extra field
  // (rounded to whole units).
  static size_t VarUnits(size_t NameLength, size_t CommentLength, size_t ExtraLength);

 private:
  friend class TAWDirArray;
  const uint8_t* ExtraData() const {
    return reinterpret_cast<const uint8_t*>(FVar + FNameLength) + FCommentLength;
  }
  // Points the item at storage laid out as VarUnits describes; the caller keeps it alive.
  void Point(const char16_t* Var, uint32_t NameLength, uint32_t CommentLength, uint32_t ExtraLength) {
    FVar = Var;
    FNameLength = NameLength;
    FCommentLength = CommentLength;
    FExtraLength = ExtraLength;
  }
  // Points at storage someone else keeps alive, dropping the item's own copy.
  void Borrow(const char16_t* Var, uint32_t NameLength, uint32_t CommentLength, uint32_t ExtraLength);
  // Copies everything but the name, comment and extra field.
  void CopyStateFrom(const TDirItem& Other);
  // The fixed-size fields alone, the same in every copy and move.
  void CopyFixedFields(const TDirItem& Other);
  // Replaces the variable part with an owned copy of the given pieces.
  void Own(std::u16string_view Name, std::string_view Comment, std::span<const uint8_t> Extra);
  TDirItemSlow& Slow();

  const char16_t* FVar;  // never null: an empty item points at a shared empty unit
  std::unique_ptr<TDirItemSlow> FSlow;
  uint32_t FNameLength = 0;
  uint32_t FCommentLength = 0;
  uint32_t FExtraLength = 0;
};

using PDirItem = TDirItem*;

}  // namespace arkwell
