// The name index: a chained string hash (TAWStringHash) and the string list whose lookups go
// through it (TAWHashedStringList).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

// Chained hash from strings to integers. Duplicate keys are allowed; Add puts the new item at
// the head of its chain, so lookups find the item added last.
class TAWStringHash {
 public:
  explicit TAWStringHash(uint32_t aSize);
  virtual ~TAWStringHash() = default;
  TAWStringHash(const TAWStringHash&) = delete;
  TAWStringHash& operator=(const TAWStringHash&) = delete;

  void Add(std::u16string_view Key, int32_t Value);
  void Clear();
  // Unlinks the item that lookups find for Key, if any.
  void Remove(std::u16string_view Key);
  // Unlinks the first item in Key's chain that holds both Key and Value.
  void RemoveValue(std::u16string_view Key, int32_t Value);
  bool Modify(std::u16string_view Key, int32_t Value);
  // The value of the item found for Key, or -1.
  int32_t ValueOf(std::u16string_view Key) const;
  // Number of buckets given at creation.
  uint32_t Size() const { return FSize; }
  // Room for Count items without reallocating.
  void Reserve(size_t Count, size_t KeyChars);

 protected:
  // h := (h rotated left by 2) xor c over the UTF-16 code units.
  virtual uint32_t HashKey(std::u16string_view Key) const;

 private:
  // Keys live in one character arena (KeyAt, KeyLength) and items in one pool, instead of a
  // string and an allocation per item: a directory of 200 000 names would otherwise spend
  // more on the index than on its entries.
  struct THashItem {
    uint32_t KeyAt;
    uint32_t KeyLength;
    int32_t Value;
    int32_t Next;  // index into FItems, -1 ends the chain; the free list when unused
  };

  std::u16string_view KeyOf(const THashItem& It) const { return {FKeys.data() + It.KeyAt, It.KeyLength}; }
  int32_t* FindLink(std::u16string_view Key, int32_t Value, bool AnyValue);
  int32_t Bucket(std::u16string_view Key) const { return static_cast<int32_t>(HashKey(Key) % FSize); }
  void Unlink(int32_t* Link);
  void CompactKeys();

  std::vector<int32_t> FBuckets;
  std::vector<THashItem> FItems;
  std::vector<char16_t> FKeys;
  size_t FDeadKeyChars = 0;  // arena characters of removed items
  int32_t FFree = -1;
  uint32_t FSize;
};

// An unsorted string list with hashed IndexOf / IndexOfName. Case-insensitive (ASCII letters
// only) unless SetCaseSensitive(true).
class TAWHashedStringList {
 public:
  TAWHashedStringList() = default;
  TAWHashedStringList(const TAWHashedStringList&) = delete;
  TAWHashedStringList& operator=(const TAWHashedStringList&) = delete;

  int32_t Add(AWString S);
  void Update(int32_t Index, const AWString& NewValue);
  void Delete(int32_t Index);
  void Clear();
  int32_t IndexOf(std::u16string_view S);
  // Position of a string whose part before the first "=" matches Name (the highest such
  // position), or -1.
  int32_t IndexOfName(std::u16string_view Name);

  int32_t Count() const { return static_cast<int32_t>(FStrings.size()); }
  void Reserve(int32_t Capacity) { FStrings.reserve(static_cast<size_t>(Capacity)); }
  const AWString& Strings(int32_t Index) const { return FStrings.at(static_cast<size_t>(Index)); }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);
  // Buckets of the value hash, 0 when none exists (for tests of the rebuild rule).
  uint32_t ValueHashSize() const { return FValueHash ? FValueHash->Size() : 0; }

 private:
  // Calls F with the key form of S (S itself when folding would not change it).
  template <typename F>
  auto WithKey(std::u16string_view S, F&& Fn) const;
  void MakeValueHashCurrent();
  void MakeNameHashCurrent();

  std::vector<AWString> FStrings;
  bool FCaseSensitive = false;
  std::unique_ptr<TAWStringHash> FValueHash;
  std::unique_ptr<TAWStringHash> FNameHash;
  bool FValueHashValid = true;
  bool FNameHashValid = false;
};

}  // namespace arkwell
