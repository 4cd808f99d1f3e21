// The directory array and its name index: growth, access errors, the index kept by
// position, lookups by ASCII-lowercased name, and the hash's chain and rebuild rules.
#include <gtest/gtest.h>

#include "engine/container/dir_array.h"
#include "engine/container/string_hash.h"
#include "engine/core/aw_exception.h"

namespace arkwell {
namespace {

int NativeOf(const std::function<void()>& F) {
  try {
    F();
  } catch (const EAWException& E) {
    return E.NativeError;
  }
  return -1;
}

TDirItem Named(const AWString& Name, uint8_t ExtraByte = 0) {
  TDirItem It;
  It.SetName(Name);
  if (ExtraByte != 0) It.AddExtraField(0x7777, &ExtraByte, 1);
  return It;
}

void Fill(TAWDirArray& A, std::initializer_list<const char16_t*> Names) {
  int32_t Base = A.Count();
  A.SetCount(Base + static_cast<int32_t>(Names.size()));
  int32_t i = Base;
  for (const char16_t* N : Names) A.SetItemName(i++, N);
}

TEST(DirArray, GrowthSteps) {
  TAWDirArray A;
  std::vector<int32_t> Capacities;
  for (int32_t n = 1; n <= 36000; ++n) {
    int32_t Before = A.Capacity();
    A.SetCount(n);
    if (A.Capacity() != Before) Capacities.push_back(A.Capacity());
  }
  EXPECT_EQ(Capacities, (std::vector<int32_t>{1000, 3000, 7000, 15000, 25000, 35000, 45000}));
  TAWDirArray B;
  B.SetCount(200000);  // a known count is taken in one step
  EXPECT_EQ(B.Capacity(), 200000);
}

TEST(DirArray, SetCountZeroThenGrowGivesEmptyItems) {
  TAWDirArray A;
  A.SetCount(3);
  A.GetItemPtr(1)->Tagged = true;
  A.GetItemPtr(1)->CentralDir.crc32 = 5;
  A.SetCount(0);
  EXPECT_EQ(A.Capacity(), 0);
  A.SetCount(3);
  EXPECT_FALSE(A.GetItemPtr(1)->Tagged);
  EXPECT_EQ(A.GetItemPtr(1)->CentralDir.crc32, 0u);
}

TEST(DirArray, IndexErrors) {
  TAWDirArray A;
  Fill(A, {u"a", u"b"});
  struct Case {
    const char* What;
    std::function<void()> Call;
    int Native;
  };
  const Case Cases[] = {
      {"SetItem -1", [&] { A.SetItem(-1, Named(u"x")); }, 1},
      {"SetItem count", [&] { A.SetItem(2, Named(u"x")); }, 1},
      {"GetItem count", [&] { A.GetItem(2); }, 2},
      {"GetItem -1", [&] { A.GetItem(-1); }, 2},
      {"GetItemPtr count", [&] { A.GetItemPtr(2); }, 3},
      {"DeleteItem count", [&] { A.DeleteItem(2); }, 4},
      {"DeleteItem -1", [&] { A.DeleteItem(-1); }, 4},
  };
  for (const Case& C : Cases) EXPECT_EQ(NativeOf(C.Call), C.Native) << C.What;
  EXPECT_EQ(A.Count(), 2);
}

TEST(DirArray, SetItemBeyondTheIndexIs58) {
  TAWDirArray A;
  A.SetCount(3);
  A.SetItem(0, Named(u"a"));
  EXPECT_EQ(NativeOf([&] { A.SetItem(2, Named(u"c")); }), 58);
  A.SetItem(1, Named(u"b"));  // appends at the index's end
  A.SetItem(0, Named(u"A2"));  // replaces by position
  int32_t No;
  EXPECT_TRUE(A.FileExists(u"a2", No));
  EXPECT_EQ(No, 0);
  EXPECT_FALSE(A.FileExists(u"a", No));
  EXPECT_EQ(No, -1);
}

TEST(DirArray, SetItemNameRejectsANameIndexedElsewhere) {
  TAWDirArray A;
  A.SetCount(2);
  A.SetItemName(0, u"");
  // A second empty name is refused; a named item after an empty one is not.
  EXPECT_EQ(NativeOf([&] { A.SetItemName(1, u""); }), 59);
  A.SetItemName(1, u"x");
  // Item 0's name (empty) is indexed at 0, so renaming item 0 works and item 1 keeps "x".
  A.SetItemName(0, u"first");
  int32_t At;
  EXPECT_TRUE(A.FileExists(u"x", At));
  EXPECT_EQ(At, 1);
  // An item whose current name is indexed at another position is refused.
  A.GetItemPtr(1)->SetName(u"first");
  EXPECT_EQ(NativeOf([&] { A.SetItemName(1, u"y"); }), 59);
  TAWDirArray B;
  Fill(B, {u"a", u"b"});
  B.SetItemName(1, u"B-renamed");
  int32_t No;
  EXPECT_TRUE(B.FileExists(u"b-RENAMED", No));
  EXPECT_EQ(No, 1);
  EXPECT_EQ(B.GetItem(1).Name(), u"B-renamed");
}

TEST(DirArray, FileExistsCases) {
  TAWDirArray A;
  Fill(A, {u"Dir/File.TXT", u"\u00c4rger.txt", u"x", u"dup", u"DUP", u"a\\b"});
  struct Case {
    const char16_t* Name;
    int32_t ItemNo;
  };
  const Case Cases[] = {
      {u"dir/file.txt", 0},
      {u"DIR/FILE.txt", 0},
      {u"\u00c4RGER.TXT", 1},  // ASCII letters fold
      {u"\u00e4rger.txt", -1},  // a non-ASCII letter does not
      {u"Dup", 4},             // the later of two equal names
      {u"a/b", -1},            // "/" and "\" differ
      {u"a\\b", 5},
      {u"", -1},
  };
  for (const Case& C : Cases) {
    int32_t No = 99;
    EXPECT_EQ(A.FileExists(C.Name, No), C.ItemNo >= 0);
    EXPECT_EQ(No, C.ItemNo);
  }
}

TEST(DirArray, DeleteItemRenumbersTheIndex) {
  TAWDirArray A;
  Fill(A, {u"a", u"b", u"c", u"d"});
  A.GetItemPtr(2)->UpdateInfo().SrcFileName = u"c-source.txt";
  A.GetItemPtr(3)->UpdateInfo().SrcFileName = u"d-\u00e9t\u00e9.txt";
  A.DeleteItem(1);
  A.DeleteItem(1);  // frees the item's update fields (leak checkers see it)
  ASSERT_EQ(A.Count(), 2);
  // The update fields move with their item.
  ASSERT_NE(A.GetItem(1).FindUpdateInfo(), nullptr);
  EXPECT_EQ(A.GetItem(1).FindUpdateInfo()->SrcFileName, u"d-\u00e9t\u00e9.txt");
  int32_t No;
  EXPECT_FALSE(A.FileExists(u"b", No));
  EXPECT_FALSE(A.FileExists(u"c", No));
  EXPECT_TRUE(A.FileExists(u"d", No));
  EXPECT_EQ(No, 1);
  EXPECT_EQ(A.GetItem(1).Name(), u"d");
}

TEST(DirArray, AssignAndAppendCopyItemsAndNames) {
  TAWDirArray A;
  A.SetCount(2);
  A.SetItem(0, Named(u"One", 0x11));
  A.SetItem(1, Named(u"two", 0x22));
  TAWDirArray B;
  Fill(B, {u"old"});
  B.Assign(A);
  ASSERT_EQ(B.Count(), 2);
  int32_t No;
  EXPECT_TRUE(B.FileExists(u"one", No));
  EXPECT_EQ(No, 0);
  EXPECT_FALSE(B.FileExists(u"old", No));
  // The copy owns its own extra data.
  const uint8_t Changed = 0x99;
  A.GetItemPtr(0)->FreeExtraFields();
  A.GetItemPtr(0)->AddExtraField(0x7777, &Changed, 1);
  EXPECT_EQ(B.GetItem(0).ExtraFields()[0].pData[0], 0x11);

  B.Append(A);
  ASSERT_EQ(B.Count(), 4);
  EXPECT_TRUE(B.FileExists(u"TWO", No));
  EXPECT_EQ(No, 3);
  EXPECT_EQ(B.GetItem(2).ExtraFields()[0].pData[0], 0x99);
}

TEST(DirArray, ClearKeepsCapacityAndEmptiesTheIndex) {
  TAWDirArray A;
  Fill(A, {u"a", u"b"});
  A.ClearTags();
  A.Clear();
  EXPECT_EQ(A.Count(), 0);
  int32_t No;
  EXPECT_FALSE(A.FileExists(u"a", No));
  Fill(A, {u"a"});
  EXPECT_TRUE(A.FileExists(u"a", No));
}

TEST(StringHash, LastAddedWinsAndRemoveUnlinksIt) {
  TAWStringHash H(7);
  H.Add(u"k", 1);
  H.Add(u"k", 2);
  H.Add(u"other", 3);
  EXPECT_EQ(H.ValueOf(u"k"), 2);
  EXPECT_TRUE(H.Modify(u"k", 5));
  EXPECT_EQ(H.ValueOf(u"k"), 5);
  H.Remove(u"k");
  EXPECT_EQ(H.ValueOf(u"k"), 1);
  H.Remove(u"k");
  EXPECT_EQ(H.ValueOf(u"k"), -1);
  EXPECT_FALSE(H.Modify(u"k", 1));
  EXPECT_EQ(H.ValueOf(u"other"), 3);
  H.Clear();
  EXPECT_EQ(H.ValueOf(u"other"), -1);
}

// The hash function is replaceable; a constant one puts every key in one chain.
class TOneBucketHash : public TAWStringHash {
 public:
  using TAWStringHash::TAWStringHash;

 protected:
  uint32_t HashKey(std::u16string_view) const override { return 0; }
};

TEST(StringHash, CollidingKeysStayApart) {
  TOneBucketHash H(16);
  for (int i = 0; i < 50; ++i) H.Add(AWString(1, static_cast<char16_t>(u'A' + i)), i);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(H.ValueOf(AWString(1, static_cast<char16_t>(u'A' + i))), i);
}

TEST(HashedStringList, RebuildsWithMoreBucketsPastFivePerBucket) {
  TAWHashedStringList L;
  L.Add(u"first");
  EXPECT_EQ(L.IndexOf(u"FIRST"), 0);
  EXPECT_EQ(L.ValueHashSize(), 1000u);
  for (int i = 1; i < 5001; ++i) L.Add(u"n" + AWString(1, static_cast<char16_t>(i + 0x100)));
  EXPECT_EQ(L.Count(), 5001);
  EXPECT_EQ(L.ValueHashSize(), 0u);  // dropped once the list outgrew it
  EXPECT_EQ(L.IndexOf(u"n" + AWString(1, static_cast<char16_t>(5000 + 0x100))), 5000);
  EXPECT_EQ(L.ValueHashSize(), 5001u);
}

TEST(HashedStringList, UpdateDeleteAndNames) {
  TAWHashedStringList L;
  L.Add(u"dup");
  L.Add(u"dup");
  L.Add(u"Key=Value");
  EXPECT_EQ(L.IndexOf(u"dup"), 1);
  L.Update(0, u"zero");  // must not unindex position 1's "dup"
  EXPECT_EQ(L.IndexOf(u"dup"), 1);
  EXPECT_EQ(L.IndexOf(u"zero"), 0);
  EXPECT_EQ(L.IndexOfName(u"KEY"), 2);
  EXPECT_EQ(L.IndexOfName(u"Value"), -1);
  L.Delete(0);
  EXPECT_EQ(L.IndexOf(u"dup"), 0);
  EXPECT_EQ(L.IndexOfName(u"key"), 1);
  L.SetCaseSensitive(true);
  EXPECT_EQ(L.IndexOf(u"DUP"), -1);
  L.Clear();
  EXPECT_EQ(L.IndexOf(u"dup"), -1);
}

}  // namespace
}  // namespace arkwell
