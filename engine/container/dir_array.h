// TAWDirArray: the entries of a directory in order, with a case-insensitive name index.
// Invariant: for every named item k, entry k of the index is its Name, ASCII-lowercased.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/container/dir_item.h"
#include "engine/container/string_hash.h"

namespace arkwell {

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
  bool FileExists(const AWString& FileName, int32_t& ItemNo);
  void DeleteItem(int32_t Index);  // native 4
  void ClearTags();
  void Clear();
  void Assign(const TAWDirArray& da);
  void Append(const TAWDirArray& da);

  int32_t Capacity() const { return AllocItemCount; }
  const TAWHashedStringList& ItemNames() const { return FItemNamesList; }

  int32_t AllocBy = 500;
  int32_t deAllocBy = 100;
  int32_t MaxAllocBy = 10000;

 private:
  std::vector<TDirItem> FItems;  // its size is the capacity
  TAWHashedStringList FItemNamesList;
  int32_t AllocItemCount = 0;
  int32_t ItemCount = 0;
};

}  // namespace arkwell
