// The directory array: growth, item access by index and the name index kept by position.
#include "engine/container/dir_array.h"

#include <algorithm>

#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"
#include "platform/text.h"

namespace arkwell {

void TAWDirArray::SetCount(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value > AllocItemCount) {
    AllocBy = std::min(AllocBy * 2, MaxAllocBy);
    int32_t NewCapacity = std::max(AllocItemCount + AllocBy, Value);
    FItems.resize(static_cast<size_t>(NewCapacity));
    FItemNamesList.Reserve(NewCapacity);
    AllocItemCount = NewCapacity;
  } else if (Value == 0) {
    FItems.clear();
    FItems.shrink_to_fit();
    AllocItemCount = 0;
  }
  ItemCount = Value;
}

TDirItem TAWDirArray::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeGetItemOutOfBounds, nullptr);
  return FItems[static_cast<size_t>(Index)];
}

PDirItem TAWDirArray::GetItemPtr(int32_t Index) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeGetItemPtrOutOfBounds, nullptr);
  return &FItems[static_cast<size_t>(Index)];
}

void TAWDirArray::SetItem(int32_t Index, const TDirItem& Value) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeSetItemOutOfBounds, nullptr);
  TDirItem& Slot = FItems[static_cast<size_t>(Index)];
  if (&Slot == &Value) return;
  AWString Key = AsciiLowerCase(Value.Name);
  if (Index < FItemNamesList.Count())
    FItemNamesList.Update(Index, Key);
  else if (Index == FItemNamesList.Count())
    FItemNamesList.Add(Key);
  else
    throw EAWException(NativeNameIndexOutOfStep, nullptr);
  Slot = Value;
}

void TAWDirArray::SetItemName(int32_t Index, AWString Name) {
  TDirItem& Item = FItems.at(static_cast<size_t>(Index));
  AWString Key = AsciiLowerCase(Name);
  // An item the index does not hold yet (loading appends in order) is appended: looking up
  // its still-empty name would find an earlier entry with an empty name and make every entry
  // after it fail. Two empty names are still refused.
  if (Index >= FItemNamesList.Count()) {
    if (Key.empty() && FItemNamesList.IndexOf(Key) >= 0) throw EAWException(NativeDuplicateName, nullptr);
    FItemNamesList.Add(std::move(Key));
    Item.Name = std::move(Name);
    return;
  }
  int32_t Found = FItemNamesList.IndexOf(Item.Name);
  if (Found < 0)
    FItemNamesList.Add(std::move(Key));
  else if (Found == Index)
    FItemNamesList.Update(Index, Key);
  else
    throw EAWException(NativeDuplicateName, nullptr);
  Item.Name = std::move(Name);
}

bool TAWDirArray::FileExists(const AWString& FileName, int32_t& ItemNo) {
  ItemNo = FItemNamesList.IndexOf(FileName);
  return ItemNo >= 0;
}

void TAWDirArray::DeleteItem(int32_t Index) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeDeleteItemOutOfBounds, nullptr);
  TDirItem& Item = FItems[static_cast<size_t>(Index)];
  Item.FreeExtraFields();
  if (Index < FItemNamesList.Count()) FItemNamesList.Delete(Index);
  std::move(FItems.begin() + Index + 1, FItems.begin() + ItemCount, FItems.begin() + Index);
  FItems[static_cast<size_t>(ItemCount - 1)] = TDirItem();
  --ItemCount;
}

void TAWDirArray::ClearTags() {
  for (int32_t i = 0; i < ItemCount; ++i) FItems[static_cast<size_t>(i)].Tagged = false;
}

void TAWDirArray::Clear() {
  for (TDirItem& Item : FItems) Item.FreeExtraFields();
  SetCount(0);
  FItemNamesList.Clear();
}

void TAWDirArray::Assign(const TAWDirArray& da) {
  if (&da == this) return;
  Clear();
  SetCount(da.Count());
  for (int32_t i = 0; i < da.Count(); ++i) SetItem(i, da.GetItem(i));
}

void TAWDirArray::Append(const TAWDirArray& da) {
  int32_t Old = Count();
  int32_t Extra = da.Count();
  SetCount(Old + Extra);
  for (int32_t i = 0; i < Extra; ++i) SetItem(Old + i, da.GetItem(i));
}

}  // namespace arkwell
