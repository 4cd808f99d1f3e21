// The chained string hash and the hashed string list of the name index.
#include "engine/container/string_hash.h"

#include <algorithm>

#include "platform/text.h"

namespace arkwell {

TAWStringHash::TAWStringHash(uint32_t aSize) : FBuckets(std::max<uint32_t>(aSize, 1), -1), FSize(std::max<uint32_t>(aSize, 1)) {}

uint32_t TAWStringHash::HashKey(std::u16string_view Key) const {
  uint32_t H = 0;
  for (char16_t C : Key) H = ((H << 2) | (H >> 30)) ^ C;
  return H;
}

void TAWStringHash::Add(const AWString& Key, int32_t Value) {
  int32_t& Head = FBuckets[static_cast<size_t>(Bucket(Key))];
  int32_t Index;
  if (FFree >= 0) {
    Index = FFree;
    FFree = FItems[static_cast<size_t>(Index)].Next;
    FItems[static_cast<size_t>(Index)] = THashItem{Key, Value, Head};
  } else {
    Index = static_cast<int32_t>(FItems.size());
    FItems.push_back(THashItem{Key, Value, Head});
  }
  Head = Index;
}

void TAWStringHash::Clear() {
  std::fill(FBuckets.begin(), FBuckets.end(), -1);
  FItems.clear();
  FFree = -1;
}

int32_t TAWStringHash::Find(const AWString& Key, int32_t** Link) {
  int32_t* L = &FBuckets[static_cast<size_t>(Bucket(Key))];
  while (*L >= 0) {
    THashItem& It = FItems[static_cast<size_t>(*L)];
    if (It.Key == Key) {
      *Link = L;
      return *L;
    }
    L = &It.Next;
  }
  return -1;
}

void TAWStringHash::Unlink(int32_t* Link, int32_t Index) {
  THashItem& It = FItems[static_cast<size_t>(Index)];
  *Link = It.Next;
  It.Key.clear();
  It.Key.shrink_to_fit();
  It.Next = FFree;
  FFree = Index;
}

void TAWStringHash::Remove(const AWString& Key) {
  int32_t* Link = nullptr;
  int32_t Index = Find(Key, &Link);
  if (Index >= 0) Unlink(Link, Index);
}

void TAWStringHash::RemoveValue(const AWString& Key, int32_t Value) {
  int32_t* L = &FBuckets[static_cast<size_t>(Bucket(Key))];
  while (*L >= 0) {
    THashItem& It = FItems[static_cast<size_t>(*L)];
    if (It.Value == Value && It.Key == Key) {
      Unlink(L, *L);
      return;
    }
    L = &It.Next;
  }
}

bool TAWStringHash::Modify(const AWString& Key, int32_t Value) {
  int32_t* Link = nullptr;
  int32_t Index = Find(Key, &Link);
  if (Index < 0) return false;
  FItems[static_cast<size_t>(Index)].Value = Value;
  return true;
}

int32_t TAWStringHash::ValueOf(const AWString& Key) const {
  int32_t I = FBuckets[static_cast<size_t>(Bucket(Key))];
  while (I >= 0) {
    const THashItem& It = FItems[static_cast<size_t>(I)];
    if (It.Key == Key) return It.Value;
    I = It.Next;
  }
  return -1;
}

AWString TAWHashedStringList::KeyOf(std::u16string_view S) const {
  return FCaseSensitive ? AWString(S) : AsciiLowerCase(S);
}

void TAWHashedStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  FValueHashValid = false;
  FNameHashValid = false;
}

int32_t TAWHashedStringList::Add(const AWString& S) {
  int32_t Pos = Count();
  FStrings.push_back(S);
  FNameHashValid = false;
  if (FValueHash && FValueHashValid) {
    FValueHash->Add(KeyOf(S), Pos);
    // More than five names per bucket: the next lookup builds a table as large as the list.
    if (static_cast<uint64_t>(Count()) > 5ull * FValueHash->Size()) {
      FValueHash.reset();
      FValueHashValid = false;
    }
  }
  return Pos;
}

void TAWHashedStringList::Update(int32_t Index, const AWString& NewValue) {
  AWString& Slot = FStrings.at(static_cast<size_t>(Index));
  if (FValueHash && FValueHashValid) {
    // Remove this position's own item: with duplicate names the newest item may belong to
    // another position.
    FValueHash->RemoveValue(KeyOf(Slot), Index);
    FValueHash->Add(KeyOf(NewValue), Index);
  }
  Slot = NewValue;
  FNameHashValid = false;
}

void TAWHashedStringList::Delete(int32_t Index) {
  FStrings.erase(FStrings.begin() + Index);
  FValueHashValid = false;
  FNameHashValid = false;
}

void TAWHashedStringList::Clear() {
  FStrings.clear();
  if (FValueHash) {
    FValueHash->Clear();
    FValueHashValid = true;
  }
  FNameHashValid = false;
}

void TAWHashedStringList::MakeValueHashCurrent() {
  if (FValueHash && FValueHashValid) return;
  if (!FValueHash)
    FValueHash = std::make_unique<TAWStringHash>(static_cast<uint32_t>(std::max(Count(), 1000)));
  else
    FValueHash->Clear();
  for (int32_t i = 0; i < Count(); ++i) FValueHash->Add(KeyOf(FStrings[static_cast<size_t>(i)]), i);
  FValueHashValid = true;
}

void TAWHashedStringList::MakeNameHashCurrent() {
  if (FNameHash && FNameHashValid) return;
  if (!FNameHash)
    FNameHash = std::make_unique<TAWStringHash>(256);
  else
    FNameHash->Clear();
  for (int32_t i = 0; i < Count(); ++i) {
    const AWString& S = FStrings[static_cast<size_t>(i)];
    size_t Eq = S.find(u'=');
    if (Eq != AWString::npos) FNameHash->Add(KeyOf(std::u16string_view(S).substr(0, Eq)), i);
  }
  FNameHashValid = true;
}

int32_t TAWHashedStringList::IndexOf(const AWString& S) {
  MakeValueHashCurrent();
  return FValueHash->ValueOf(KeyOf(S));
}

int32_t TAWHashedStringList::IndexOfName(const AWString& Name) {
  MakeNameHashCurrent();
  return FNameHash->ValueOf(KeyOf(Name));
}

}  // namespace arkwell
