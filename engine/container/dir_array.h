// TAWDirArray: the entries of a directory in order, with a case-insensitive name index.
// Items are fixed-size; the names, comments and extra fields of the items added in order (what
// loading does) live in one arena of chunks that never move. A replaced or renamed item owns
// its new text instead (its old arena bytes stay until Clear).
// Invariant: positions 0 .. the index's count-1 are indexed by their Name, ASCII-lowercased.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/container/dir_item.h"

namespace arkwell {

// A growing store of UTF-16 units in chunks that never move, so items can point into it.
class TAWDirArena {
 public:
  char16_t* Allocate(size_t Units);
  void Clear();
  // Bytes held in chunks.
  size_t Size() const { return FHeld * sizeof(char16_t); }

 private:
  std::vector<std::unique_ptr<char16_t[]>> FChunks;
  size_t FUsed = 0;   // units used in the last chunk
  size_t FRoom = 0;   // units in the last chunk
  size_t FHeld = 0;
};

// Open addressing over item positions: each slot holds the hash of a folded name and the
// position, so a probe compares names only when the hashes agree. Among equal names the one
// indexed last comes first in its probe sequence, so lookups find it.
class TAWNameIndex {
 public:
  static uint32_t HashOf(std::u16string_view FoldedName);
  void Clear();
  // Room for Count names at a load of at most 4/5.
  void Reset(size_t Count);
  bool NeedsGrowth() const { return (FLive + FDead + 1) * 5 > FSlots.size() * 4; }
  size_t Live() const { return FLive; }
  void Insert(uint32_t Hash, int32_t Item, const TDirItem* Items);
  // False when Item is not where its hash leads (its name was changed behind the index).
  bool Remove(uint32_t Hash, int32_t Item);
  int32_t Find(uint32_t Hash, std::u16string_view FoldedName, const TDirItem* Items) const;
  size_t Bytes() const { return FSlots.capacity() * sizeof(TSlot); }

 private:
  struct TSlot {
    uint32_t Hash;
    int32_t Item;  // Empty or Dead when free
  };
  static constexpr int32_t Empty = -1;
  static constexpr int32_t Dead = -2;
  std::vector<TSlot> FSlots;  // a power of two in size
  size_t FLive = 0;
  size_t FDead = 0;
};

class TAWDirArray {
 public:
  TAWDirArray() = default;
  ~TAWDirArray() { Clear(); }
  TAWDirArray(const TAWDirArray&) = delete;
  TAWDirArray& operator=(const TAWDirArray&) = delete;

  int32_t GetCount() const { return ItemCount; }
  int32_t Count() const { return ItemCount; }
  // Growing beyond the capacity doubles the growth step (at most MaxAllocBy) and adds
  // zero-filled slots; 0 releases the storage; the name index is never touched.
  void SetCount(int32_t Value);

  TDirItem GetItem(int32_t Index) const;  // native error 2 out of range
  PDirItem GetItemPtr(int32_t Index);     // native error 3 out of range
  void SetItem(int32_t Index, const TDirItem& Value);  // natives 1, 58
  void SetItemName(int32_t Index, AWString Name);  // native 59
  // Loading's fast path: the item's name (indexed as SetItemName does), comment and extra
  // field in one arena block. The extra field is kept well-formed (see TDirItem).
  void SetItemData(int32_t Index, std::u16string_view Name, std::string_view Comment, const uint8_t* Extra,
                   size_t ExtraLength);  // native 59
  bool FileExists(const AWString& FileName, int32_t& ItemNo);
  void DeleteItem(int32_t Index);  // native 4
  void ClearTags();
  void Clear();
  void Assign(const TAWDirArray& da);
  void Append(const TAWDirArray& da);

  int32_t Capacity() const { return AllocItemCount; }
  // Positions the name index holds.
  int32_t IndexedCount() const { return FIndexed; }
  // Heap bytes of the arena and of the index (for the benchmark's accounting).
  size_t ArenaBytes() const { return FArena.Size(); }
  size_t IndexBytes() const { return FIndex.Bytes(); }

  int32_t AllocBy = 500;
  int32_t deAllocBy = 100;
  int32_t MaxAllocBy = 10000;

 private:
  int32_t IndexOf(std::u16string_view Name);
  void MakeIndexCurrent();
  void IndexAppend(int32_t Index);
  void IndexReplace(int32_t Index, std::u16string_view OldName);
  // Copies the pieces into the arena and points Item at them.
  void Place(TDirItem& Item, std::u16string_view Name, std::string_view Comment, std::span<const uint8_t> Extra);
  void CopyInto(int32_t Index, const TDirItem& Value, bool Append);

  std::vector<TDirItem> FItems;  // its size is the capacity
  TAWDirArena FArena;
  TAWNameIndex FIndex;
  int32_t FIndexed = 0;        // positions indexed
  bool FIndexValid = false;    // FIndex holds exactly positions 0 .. FIndexed-1
  int32_t AllocItemCount = 0;
  int32_t ItemCount = 0;
};

}  // namespace arkwell
