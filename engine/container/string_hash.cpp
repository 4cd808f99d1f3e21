// The chained string hash and the hashed string list of the name index.
#include "engine/container/string_hash.h"

#include <algorithm>

#include "platform/text.h"

namespace arkwell {

// At least one bucket, so the modulo in Bucket never divides by zero. -1 marks an empty bucket.
TAWStringHash::TAWStringHash(uint32_t aSize) : FBuckets(std::max<uint32_t>(aSize, 1), -1), FSize(std::max<uint32_t>(aSize, 1)) {}

// Example: "ab" gives 0x61, then (0x61 << 2) ^ 0x62 = 0x1E6.
uint32_t TAWStringHash::HashKey(std::u16string_view Key) const {
  uint32_t H = 0;
  for (char16_t C : Key) H = ((H << 2) | (H >> 30)) ^ C;
  return H;
}

void TAWStringHash::Reserve(size_t Count, size_t KeyChars) {
  FItems.reserve(Count);
  FKeys.reserve(KeyChars);
}

// The new item takes the old head as Next, so it shadows earlier items with the same key. Its
// characters are always appended to the arena, even when a freed item slot is reused.
void TAWStringHash::Add(std::u16string_view Key, int32_t Value) {
  int32_t& Head = FBuckets[static_cast<size_t>(Bucket(Key))];
  const THashItem It{static_cast<uint32_t>(FKeys.size()), static_cast<uint32_t>(Key.size()), Value, Head};
  FKeys.insert(FKeys.end(), Key.begin(), Key.end());
  int32_t Index;
  if (FFree >= 0) {
    Index = FFree;
    FFree = FItems[static_cast<size_t>(Index)].Next;
    FItems[static_cast<size_t>(Index)] = It;
  } else {
    Index = static_cast<int32_t>(FItems.size());
    FItems.push_back(It);
  }
  Head = Index;
}

// Keeps the bucket count. Dropping the items also drops the free list, so FFree resets to -1.
void TAWStringHash::Clear() {
  std::fill(FBuckets.begin(), FBuckets.end(), -1);
  FItems.clear();
  FKeys.clear();
  FDeadKeyChars = 0;
  FFree = -1;
}

// Returns the link that points at the match (a bucket head or a Next field), so Unlink can splice
// it out without finding the predecessor.
int32_t* TAWStringHash::FindLink(std::u16string_view Key, int32_t Value, bool AnyValue) {
  int32_t* L = &FBuckets[static_cast<size_t>(Bucket(Key))];
  while (*L >= 0) {
    THashItem& It = FItems[static_cast<size_t>(*L)];
    if ((AnyValue || It.Value == Value) && KeyOf(It) == Key) return L;
    L = &It.Next;
  }
  return nullptr;
}

// The freed item joins the free list through Next, and its key becomes empty. Its arena characters
// stay until compaction.
void TAWStringHash::Unlink(int32_t* Link) {
  const int32_t Index = *Link;
  THashItem& It = FItems[static_cast<size_t>(Index)];
  *Link = It.Next;
  FDeadKeyChars += It.KeyLength;
  It.Next = FFree;
  It.KeyLength = 0;
  FFree = Index;
  // Compaction runs only when more than 4096 characters are dead and they are over half the arena.
  // Example: with 5001 dead characters in a 10000-character arena, it compacts.
  if (FDeadKeyChars > 4096 && FDeadKeyChars > FKeys.size() / 2) CompactKeys();
}

// Drops the characters of removed items from the arena.
void TAWStringHash::CompactKeys() {
  // Free items are found by walking the free list; live keys are copied in item order and their
  // KeyAt values are rewritten.
  std::vector<bool> Free(FItems.size(), false);
  for (int32_t F = FFree; F >= 0; F = FItems[static_cast<size_t>(F)].Next) Free[static_cast<size_t>(F)] = true;
  std::vector<char16_t> Keys;
  Keys.reserve(FKeys.size() - FDeadKeyChars);
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (Free[i]) continue;
    THashItem& It = FItems[i];
    const uint32_t At = static_cast<uint32_t>(Keys.size());
    Keys.insert(Keys.end(), FKeys.begin() + It.KeyAt, FKeys.begin() + It.KeyAt + It.KeyLength);
    It.KeyAt = At;
  }
  FKeys = std::move(Keys);
  FDeadKeyChars = 0;
}

// With any value allowed, this removes the chain's first match, which is the newest item, the one
// ValueOf returns.
void TAWStringHash::Remove(std::u16string_view Key) {
  if (int32_t* Link = FindLink(Key, 0, true)) Unlink(Link);
}

void TAWStringHash::RemoveValue(std::u16string_view Key, int32_t Value) {
  if (int32_t* Link = FindLink(Key, Value, false)) Unlink(Link);
}

// Changes only the item that lookups find; older duplicates keep their values.
bool TAWStringHash::Modify(std::u16string_view Key, int32_t Value) {
  int32_t* Link = FindLink(Key, 0, true);
  if (Link == nullptr) return false;
  FItems[static_cast<size_t>(*Link)].Value = Value;
  return true;
}

int32_t TAWStringHash::ValueOf(std::u16string_view Key) const {
  int32_t I = FBuckets[static_cast<size_t>(Bucket(Key))];
  while (I >= 0) {
    const THashItem& It = FItems[static_cast<size_t>(I)];
    if (KeyOf(It) == Key) return It.Value;
    I = It.Next;
  }
  return -1;
}

// Lowers case only when the list is case-insensitive and S holds an ASCII capital, so most keys
// are passed without a copy. The lowered temporary lives until Fn returns.
template <typename F>
auto TAWHashedStringList::WithKey(std::u16string_view S, F&& Fn) const {
  if (!FCaseSensitive && std::any_of(S.begin(), S.end(), [](char16_t C) { return C >= u'A' && C <= u'Z'; }))
    return Fn(std::u16string_view(AsciiLowerCase(S)));
  return Fn(S);
}

// A change of case rule changes every key's form, so both tables must be rebuilt.
void TAWHashedStringList::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  FValueHashValid = false;
  FNameHashValid = false;
}

// The value table is updated in place when current. The name table is only marked stale and is
// rebuilt on the next IndexOfName.
int32_t TAWHashedStringList::Add(AWString S) {
  int32_t Pos = Count();
  FStrings.push_back(std::move(S));
  FNameHashValid = false;
  if (FValueHash && FValueHashValid) {
    WithKey(FStrings.back(), [&](std::u16string_view K) { FValueHash->Add(K, Pos); });
    // More than five names per bucket: the next lookup builds a table as large as the list.
    if (static_cast<uint64_t>(Count()) > 5ull * FValueHash->Size()) {
      FValueHash.reset();
      FValueHashValid = false;
    }
  }
  return Pos;
}

// at() throws std::out_of_range for a bad Index before any table is touched.
void TAWHashedStringList::Update(int32_t Index, const AWString& NewValue) {
  AWString& Slot = FStrings.at(static_cast<size_t>(Index));
  if (FValueHash && FValueHashValid) {
    // Remove this position's own item: with duplicate names the newest item may belong to
    // another position.
    WithKey(Slot, [&](std::u16string_view K) { FValueHash->RemoveValue(K, Index); });
    WithKey(NewValue, [&](std::u16string_view K) { FValueHash->Add(K, Index); });
  }
  Slot = NewValue;
  FNameHashValid = false;
}

// Erasing shifts every later position down by one, so both tables are marked stale rather than
// patched.
void TAWHashedStringList::Delete(int32_t Index) {
  FStrings.erase(FStrings.begin() + Index);
  FValueHashValid = false;
  FNameHashValid = false;
}

// An emptied table matches an empty list, so the value table stays current.
void TAWHashedStringList::Clear() {
  FStrings.clear();
  if (FValueHash) {
    FValueHash->Clear();
    FValueHashValid = true;
  }
  FNameHashValid = false;
}

// The bucket count, max(Count, 1000), is chosen only when the table is first created; later
// rebuilds keep it.
void TAWHashedStringList::MakeValueHashCurrent() {
  if (FValueHash && FValueHashValid) return;
  if (!FValueHash)
    FValueHash = std::make_unique<TAWStringHash>(static_cast<uint32_t>(std::max(Count(), 1000)));
  else
    FValueHash->Clear();
  // Room for the list's whole capacity, keys sized by the names seen so far.
  size_t Chars = 0;
  for (const AWString& S : FStrings) Chars += S.size();
  const size_t Capacity = std::max(FStrings.capacity(), FStrings.size());
  // Example: 3 names of 30 characters in total with a capacity of 4 give 30 / 3 * 4 + 4 = 44 key
  // characters.
  FValueHash->Reserve(Capacity, FStrings.empty() ? 0 : Chars / FStrings.size() * Capacity + Capacity);
  // Adding in index order leaves the highest position of each duplicate at its chain head.
  for (int32_t i = 0; i < Count(); ++i)
    WithKey(FStrings[static_cast<size_t>(i)], [&](std::u16string_view K) { FValueHash->Add(K, i); });
  FValueHashValid = true;
}

// Always 256 buckets, and no rebuild rule applies to this table.
void TAWHashedStringList::MakeNameHashCurrent() {
  if (FNameHash && FNameHashValid) return;
  if (!FNameHash)
    FNameHash = std::make_unique<TAWStringHash>(256);
  else
    FNameHash->Clear();
  for (int32_t i = 0; i < Count(); ++i) {
    const AWString& S = FStrings[static_cast<size_t>(i)];
    // Strings without "=" are not indexed by name. The name is the text before the first "=", with
    // no trimming.
    size_t Eq = S.find(u'=');
    if (Eq != AWString::npos)
      WithKey(std::u16string_view(S).substr(0, Eq), [&](std::u16string_view K) { FNameHash->Add(K, i); });
  }
  FNameHashValid = true;
}

// The query is folded the same way as the stored keys, so "ABC" finds "abc" when the list is
// case-insensitive.
int32_t TAWHashedStringList::IndexOf(std::u16string_view S) {
  MakeValueHashCurrent();
  return WithKey(S, [&](std::u16string_view K) { return FValueHash->ValueOf(K); });
}

int32_t TAWHashedStringList::IndexOfName(std::u16string_view Name) {
  MakeNameHashCurrent();
  return WithKey(Name, [&](std::u16string_view K) { return FNameHash->ValueOf(K); });
}

}  // namespace arkwell
