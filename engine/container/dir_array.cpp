// The directory array: growth, item access by index, the arena of names and the name index
// kept by position.
#include "engine/container/dir_array.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/core/aw_exception.h"
#include "engine/core/native_errors.h"

namespace arkwell {

namespace {

// Only ASCII A to Z are lowered, by adding 32: u'Q' (0x51) becomes u'q' (0x71). Accented and all
// other units stay as they are.
char16_t Fold(char16_t C) { return C >= u'A' && C <= u'Z' ? static_cast<char16_t>(C + 32) : C; }

// Equal once ASCII letters are lowercased (the index's only folding).
bool FoldEquals(std::u16string_view A, std::u16string_view B) {
  // Folding keeps the length, so names of different lengths are refused before any unit is
  // compared.
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i] && Fold(A[i]) != Fold(B[i])) return false;
  return true;
}

}  // namespace

// A request that does not fit the last chunk abandons that chunk's tail and starts a new chunk.
// Chunks are never reallocated, so pointers already handed out stay valid until Clear.
char16_t* TAWDirArena::Allocate(size_t Units) {
  if (FRoom - FUsed < Units) {
    // Chunks grow with the directory, up to 1 Mi units, so a small directory stays small and a
    // big one makes few allocations.
    const size_t Next = std::max(Units, std::clamp<size_t>(FHeld / 4, 2048, size_t{1} << 20));
    // Example for Next: with 40 000 units held it is 10 000. With 4 000 held, a quarter is 1 000,
    // raised to 2048. A bigger request gets a chunk of exactly its size.
    FChunks.push_back(std::make_unique_for_overwrite<char16_t[]>(Next));
    FRoom = Next;
    FUsed = 0;
    FHeld += Next;
  }
  char16_t* P = FChunks.back().get() + FUsed;
  FUsed += Units;
  return P;
}

// Items still pointing into the arena would dangle, so SetCount(0) releases the items before
// calling this.
void TAWDirArena::Clear() {
  FChunks.clear();
  FChunks.shrink_to_fit();
  FUsed = FRoom = FHeld = 0;
}

// FNV-1a over folded 16-bit units, so names that FoldEquals matches always hash alike. The final
// shift mixes high bits into the low bits that Hash & Mask uses.
uint32_t TAWNameIndex::HashOf(std::u16string_view Name) {
  uint32_t H = 2166136261u;
  for (char16_t C : Name) H = (H ^ Fold(C)) * 16777619u;
  return H ^ (H >> 15);
}

void TAWNameIndex::Clear() {
  FSlots.clear();
  FSlots.shrink_to_fit();
  FLive = FDead = 0;
}

// Picks the smallest power of two from 16 with Size*4 >= (Count+1)*5. For Count 100 that needs
// 505, which 64*4 = 256 misses and 128*4 = 512 meets.
void TAWNameIndex::Reset(size_t Count) {
  size_t Size = 16;
  while (Size * 4 < (Count + 1) * 5) Size *= 2;
  FSlots.assign(Size, TSlot{0, Empty});
  FLive = FDead = 0;
}

// The caller must leave a free slot (NeedsGrowth), or the probe would never stop. Reusing a Dead
// slot takes it off the dead count.
void TAWNameIndex::Insert(uint32_t Hash, int32_t Item, const TDirItem* Items) {
  const size_t Mask = FSlots.size() - 1;
  TSlot Cur{Hash, Item};
  for (size_t i = Hash & Mask;; i = (i + 1) & Mask) {
    TSlot& S = FSlots[i];
    if (S.Item < 0) {
      if (S.Item == Dead) --FDead;
      S = Cur;
      ++FLive;
      return;
    }
    // The newer of two equal names takes the earlier slot; the older moves on.
    if (S.Hash == Cur.Hash && FoldEquals(Items[S.Item].Name(), Items[Cur.Item].Name())) std::swap(S, Cur);
  }
}

// Matches by position, so Hash must be that of the name the item was indexed under. A removed slot
// becomes Dead, not Empty, because an Empty slot would cut the probe path of names stored past it.
bool TAWNameIndex::Remove(uint32_t Hash, int32_t Item) {
  if (FSlots.empty()) return false;
  const size_t Mask = FSlots.size() - 1;
  for (size_t i = Hash & Mask; FSlots[i].Item != Empty; i = (i + 1) & Mask) {
    if (FSlots[i].Item == Item) {
      FSlots[i].Item = Dead;
      --FLive;
      ++FDead;
      return true;
    }
  }
  return false;
}

// The probe ends at an Empty slot, which the load limit keeps present. The newest of equal names
// lies first on the path, so it is the one returned.
int32_t TAWNameIndex::Find(uint32_t Hash, std::u16string_view Name, const TDirItem* Items) const {
  if (FSlots.empty()) return -1;
  const size_t Mask = FSlots.size() - 1;
  for (size_t i = Hash & Mask; FSlots[i].Item != Empty; i = (i + 1) & Mask) {
    const TSlot& S = FSlots[i];
    if (S.Item >= 0 && S.Hash == Hash && FoldEquals(Items[S.Item].Name(), Name)) return S.Item;
  }
  return -1;
}

// A negative Value counts as 0. AllocBy doubles before it is used: from capacity 0, SetCount(1)
// gives AllocBy 1000 and capacity 1000, then SetCount(1001) gives 2000 and 3000. Shrinking to a
// nonzero count keeps the capacity and the slots past the count.
void TAWDirArray::SetCount(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value > AllocItemCount) {
    AllocBy = std::min(AllocBy * 2, MaxAllocBy);
    int32_t NewCapacity = std::max(AllocItemCount + AllocBy, Value);
    FItems.reserve(static_cast<size_t>(NewCapacity));  // exactly: resize alone may double
    FItems.resize(static_cast<size_t>(NewCapacity));
    AllocItemCount = NewCapacity;
  } else if (Value == 0) {
    // FIndexed is left as it is, so MakeIndexCurrent caps its rebuild at the storage size.
    FItems.clear();
    FItems.shrink_to_fit();
    FArena.Clear();
    FIndexValid = false;
    AllocItemCount = 0;
  }
  ItemCount = Value;
}

// The copy owns its name, comment and extra field, so it stays valid after the array changes.
TDirItem TAWDirArray::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeGetItemOutOfBounds, nullptr);
  return FItems[static_cast<size_t>(Index)];
}

// Growth in SetCount reallocates the storage, which invalidates the returned pointer.
PDirItem TAWDirArray::GetItemPtr(int32_t Index) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeGetItemPtrOutOfBounds, nullptr);
  return &FItems[static_cast<size_t>(Index)];
}

// Layout: the name's units, then the comment bytes, then the extra bytes, rounded up to whole
// units. A 5-unit name, a 3-byte comment and an 8-byte extra field take 5 + (11+1)/2 = 11 units.
void TAWDirArray::Place(TDirItem& Item, std::u16string_view Name, std::string_view Comment,
                        std::span<const uint8_t> Extra) {
  const size_t Units = TDirItem::VarUnits(Name.size(), Comment.size(), Extra.size());
  if (Units == 0) {
    Item.Own({}, {}, {});
    return;
  }
  char16_t* P = FArena.Allocate(Units);
  std::memcpy(P, Name.data(), Name.size() * sizeof(char16_t));
  uint8_t* Bytes = reinterpret_cast<uint8_t*>(P + Name.size());
  if (!Comment.empty()) std::memcpy(Bytes, Comment.data(), Comment.size());
  if (!Extra.empty()) std::memcpy(Bytes + Comment.size(), Extra.data(), Extra.size());
  Item.Borrow(P, static_cast<uint32_t>(Name.size()), static_cast<uint32_t>(Comment.size()),
              static_cast<uint32_t>(Extra.size()));
}

// Appending copies the text into the arena. Replacing gives the slot its own heap block instead,
// so repeated replacements do not grow the arena.
void TAWDirArray::CopyInto(int32_t Index, const TDirItem& Value, bool Append) {
  TDirItem& Slot = FItems[static_cast<size_t>(Index)];
  Slot.CopyStateFrom(Value);
  if (Append)
    Place(Slot, Value.Name(), Value.Comment(), Value.ExtraField());
  else
    Slot.Own(Value.Name(), Value.Comment(), Value.ExtraField());
}

// The index covers positions 0 to FIndexed-1 without gaps, so only those positions can be replaced
// and only position FIndexed appended. No duplicate check is made here; among equal names, lookups
// find the one indexed last.
void TAWDirArray::SetItem(int32_t Index, const TDirItem& Value) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeSetItemOutOfBounds, nullptr);
  TDirItem& Slot = FItems[static_cast<size_t>(Index)];
  if (&Slot == &Value) return;
  if (Index < FIndexed) {
    // Copied out because CopyInto frees the block that the slot's name views, and IndexReplace
    // needs the old name's hash.
    const AWString Old(Slot.Name());
    CopyInto(Index, Value, false);
    IndexReplace(Index, Old);
  } else if (Index == FIndexed) {
    CopyInto(Index, Value, true);
    IndexAppend(Index);
  } else {
    throw EAWException(NativeNameIndexOutOfStep, nullptr);
  }
}

// The position is counted even while the index is stale, so the next rebuild covers it. A full
// table is not grown here; it is rebuilt at the next lookup.
void TAWDirArray::IndexAppend(int32_t Index) {
  ++FIndexed;
  if (!FIndexValid) return;  // built on the next lookup
  if (FIndex.NeedsGrowth())
    FIndexValid = false;
  else
    FIndex.Insert(TAWNameIndex::HashOf(FItems[static_cast<size_t>(Index)].Name()), Index, FItems.data());
}

// Remove fails when Index was not indexed under OldName. In that case, as when the table is full,
// the index is rebuilt at the next lookup.
void TAWDirArray::IndexReplace(int32_t Index, std::u16string_view OldName) {
  if (!FIndexValid) return;
  if (!FIndex.Remove(TAWNameIndex::HashOf(OldName), Index) || FIndex.NeedsGrowth())
    FIndexValid = false;
  else
    FIndex.Insert(TAWNameIndex::HashOf(FItems[static_cast<size_t>(Index)].Name()), Index, FItems.data());
}

// Inserting in position order makes the highest position the one found among equal names.
void TAWDirArray::MakeIndexCurrent() {
  if (FIndexValid) return;
  const int32_t N = std::min<int32_t>(FIndexed, static_cast<int32_t>(FItems.size()));
  FIndex.Reset(static_cast<size_t>(N));
  for (int32_t i = 0; i < N; ++i)
    FIndex.Insert(TAWNameIndex::HashOf(FItems[static_cast<size_t>(i)].Name()), i, FItems.data());
  FIndexValid = true;
}

int32_t TAWDirArray::IndexOf(std::u16string_view Name) {
  MakeIndexCurrent();
  return FIndex.Find(TAWNameIndex::HashOf(Name), Name, FItems.data());
}

void TAWDirArray::SetItemName(int32_t Index, AWString Name) {
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) throw std::out_of_range("TAWDirArray::SetItemName");
  TDirItem& Item = FItems[static_cast<size_t>(Index)];
  // An item the index does not hold yet (loading appends in order) is appended: looking up
  // its still-empty name would find an earlier entry with an empty name and make every entry
  // after it fail. Two empty names are still refused.
  if (Index >= FIndexed) {
    if (Name.empty() && IndexOf(Name) >= 0) throw EAWException(NativeDuplicateName, nullptr);
    Place(Item, Name, Item.Comment(), Item.ExtraField());
    IndexAppend(Index);
    return;
  }
  const int32_t Found = IndexOf(Item.Name());
  if (Found >= 0 && Found != Index) throw EAWException(NativeDuplicateName, nullptr);
  // Kept as an owned copy because SetName replaces the block that Item.Name() views.
  const AWString Old(Item.Name());
  Item.SetName(Name);
  // No indexed item carries the present name, so there is no slot to remove. The index is rebuilt
  // from the names instead.
  if (Found < 0)
    FIndexValid = false;  // the name was changed behind the index: rebuild from the names
  else
    IndexReplace(Index, Old);
}

void TAWDirArray::SetItemData(int32_t Index, std::u16string_view Name, std::string_view Comment,
                              const uint8_t* Extra, size_t ExtraLength) {
  // Fixed lives for the whole call, so E, which may view it, stays valid for Place and Own.
  std::vector<uint8_t> Fixed;
  std::span<const uint8_t> E(Extra, ExtraLength);
  if (!IsWellFormedExtraField(Extra, ExtraLength)) {
    Fixed = WellFormedExtraField(Extra, ExtraLength);
    E = Fixed;
  }
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) throw std::out_of_range("TAWDirArray::SetItemData");
  TDirItem& Item = FItems[static_cast<size_t>(Index)];
  if (Index >= FIndexed) {
    if (Name.empty() && IndexOf(Name) >= 0) throw EAWException(NativeDuplicateName, nullptr);
    Place(Item, Name, Comment, E);
    IndexAppend(Index);
    return;
  }
  // Item.Name() can be passed to Own because Own copies the pieces before it drops the old block.
  SetItemName(Index, AWString(Name));
  Item.Own(Item.Name(), Comment, E);
}

bool TAWDirArray::FileExists(const AWString& FileName, int32_t& ItemNo) {
  ItemNo = IndexOf(FileName);
  return ItemNo >= 0;
}

// Only deleting an indexed position shifts indexed items. Moved items keep pointing at the same
// arena bytes, which never move.
void TAWDirArray::DeleteItem(int32_t Index) {
  if (Index < 0 || Index >= ItemCount) throw EAWException(NativeDeleteItemOutOfBounds, nullptr);
  if (Index < FIndexed) {
    --FIndexed;
    FIndexValid = false;  // every later position moves down by one
  }
  std::move(FItems.begin() + Index + 1, FItems.begin() + ItemCount, FItems.begin() + Index);
  FItems[static_cast<size_t>(ItemCount - 1)] = TDirItem();
  --ItemCount;
}

void TAWDirArray::ClearTags() {
  for (int32_t i = 0; i < ItemCount; ++i) FItems[static_cast<size_t>(i)].Tagged = false;
}

// Resetting FIndexed lets the next SetItem at position 0 take the append path.
void TAWDirArray::Clear() {
  SetCount(0);
  FArena.Clear();
  FIndex.Clear();
  FIndexed = 0;
  FIndexValid = false;
}

// The early return is needed because Clear would destroy the source. After Clear, FIndexed is 0,
// so each SetItem appends and copies the texts into this array's arena.
void TAWDirArray::Assign(const TAWDirArray& da) {
  if (&da == this) return;
  Clear();
  SetCount(da.Count());
  for (int32_t i = 0; i < da.Count(); ++i) SetItem(i, da.FItems[static_cast<size_t>(i)]);
}

// SetItem(Old + i) needs FIndexed == Old + i. Every existing item must therefore already be
// indexed, or the out-of-step error is raised.
void TAWDirArray::Append(const TAWDirArray& da) {
  int32_t Old = Count();
  int32_t Extra = da.Count();
  SetCount(Old + Extra);
  for (int32_t i = 0; i < Extra; ++i) SetItem(Old + i, da.FItems[static_cast<size_t>(i)]);
}

}  // namespace arkwell
