// Loading directories exactly as their end records describe them: every entry whatever
// surrounds the directory (a comment holding a fake end record, a prefix that is itself an
// archive or starts with a signature), and more entries than the 16-bit count holds; damage
// said in Damage, and entries that share their data refused.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/text.h"
#include "test_host.h"
#include "tests/support/zip_writer.h"

namespace arkwell {
namespace {

// Directories read exactly as their end records describe them: what each must load, with the
// stub length found and every offset pointing at a local header of the entry's name.
TEST(LoadDirExact, EveryEntryWhateverSurroundsTheDirectory) {
  auto Zip = [](const std::vector<std::string>& Names) {
    test::TZipBuilder B;
    for (const std::string& N : Names) B.AddStored(N, "data of " + N);
    return B;
  };
  struct Case {
    const char* Name;
    std::function<std::string()> Make;
    std::vector<std::string> Names;
    int64_t Stub;
  };
  const std::string First = Zip({"första.txt"}).Build();
  const Case Cases[] = {
      {"comment holding a whole fake end record",
       [&] {
         test::TZipBuilder B = Zip({"a.txt", "ñ.txt", "c.txt"});
         B.SetComment("PK\x05\x06" + std::string(18, '\0'));
         return B.Build();
       },
       {"a.txt", "ñ.txt", "c.txt"}, 0},
      {"prefix that is a whole other archive (cat a.zip b.zip)",
       [&] { return First + Zip({"b.txt", "β.txt"}).Build(); }, {"b.txt", "β.txt"},
       static_cast<int64_t>(First.size())},
      {"prefix starting with a local header signature",
       [&] {
         test::TZipBuilder B = Zip({"x.txt"});
         B.SetPrefix(std::string("PK\x03\x04", 4) + std::string(200, 'j'), false);
         return B.Build();
       },
       {"x.txt"}, 204},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Bytes = C.Make();
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    test::TTestDirHost Host;
    TAWDirManager D(&M, false, &Host);
    D.LoadDir();
    ASSERT_EQ(D.CDir.Count(), static_cast<int32_t>(C.Names.size()));
    EXPECT_EQ(D.StubSize, C.Stub);
    for (int32_t I = 0; I < D.CDir.Count(); ++I) {
      const TDirItem& Item = D.CDir.GetItem(I);
      const size_t At = static_cast<size_t>(Item.LocalHeaderOffset());
      EXPECT_EQ(Bytes.substr(At, 4), std::string("PK\x03\x04", 4)) << I;
      EXPECT_EQ(Bytes.substr(At + 30, C.Names[I].size()), C.Names[I]) << I;
    }
  }
}

// More than 65 535 entries without Zip64 records: all of them load, as every peer reads them.
TEST(LoadDirExact, MoreEntriesThanTheSixteenBitCountHolds) {
  test::TZipBuilder B;
  B.Reserve(70000);
  for (int I = 0; I < 70000; ++I) B.AddStored("f/" + std::to_string(I), "");
  B.Options().Zip64End = test::TZip64EndMode::zeNever;
  const std::string Bytes = B.Build();
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  test::TTestDirHost Host;
  TAWDirManager D(&M, false, &Host);
  D.LoadDir();
  ASSERT_EQ(D.CDir.Count(), 70000);
  EXPECT_EQ(D.CDir.GetItem(69999).Name(), u"f/69999");
}

}  // namespace
}  // namespace arkwell

namespace arkwell {
namespace {

std::unique_ptr<TAWDirManager> Loaded(const std::string& Bytes, TMemoryStream& M, test::TTestDirHost& Host) {
  M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  auto D = std::make_unique<TAWDirManager>(&M, false, &Host);
  D->LoadDir();
  return D;
}

// Whatever the reading had to put up with is said in Damage, with the count of what was read.
TEST(LoadDirDamage, IsSaidNeverPassedOver) {
  auto Seven = [] {
    test::TZipBuilder B;
    for (int I = 0; I < 7; ++I) {
      B.AddStored("datos-ñ" + std::to_string(I) + ".bin", std::string(1000, char('a' + I)));
      B.Entries().back().Flags = 0x0800;  // UTF-8, also in the local headers a rebuild reads
    }
    return B;
  };
  struct Case {
    const char* Name;
    std::function<std::string()> Make;
    int32_t Entries;
    bool Recovered;
    std::vector<const char16_t*> Says;  // empty: a sound archive, no damage
  };
  const Case Cases[] = {
      {"sound", [&] { return Seven().Build(); }, 7, false, {}},
      {"end record counts fewer entries",
       [&] {
         test::TZipBuilder B = Seven();
         B.Options().End.EntriesCentralDir = B.Options().End.EntriesOnDisk = 1;
         return B.Build();
       },
       7, false, {u"the end record counts 1 entries but the directory holds 7"}},
      {"cut 100 bytes short",
       [&] {
         const std::string Z = Seven().Build();
         return Z.substr(0, Z.size() - 100);
       },
       7, true, {u"no end of central directory record", u"7 entries were recovered from local headers"}},
      {"cut inside the fifth entry's data",
       [&] {
         test::TZipBuilder B = Seven();
         const std::string Z = B.Build();
         return Z.substr(0, static_cast<size_t>(B.Layout().LocalHeaderOffsets[4] + 500));
       },
       5, true, {u"5 entries were recovered", u"the archive ends inside entry \"datos-ñ4.bin\""}},
      {"streamed (data descriptors), cut inside the last entry's data",
       [&] {
         test::TZipBuilder B = Seven();
         for (auto& E : B.Entries()) E.Flags |= 0x0008;
         const std::string Z = B.Build();
         return Z.substr(0, static_cast<size_t>(B.Layout().LocalHeaderOffsets[6] + 500));
       },
       7, true, {u"7 entries were recovered", u"the archive ends inside entry \"datos-ñ6.bin\""}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TMemoryStream M;
    test::TTestDirHost Host;
    auto D = Loaded(C.Make(), M, Host);
    EXPECT_EQ(D->CDir.Count(), C.Entries);
    EXPECT_EQ(D->Recovered, C.Recovered);
    const std::string Damage = Utf16ToUtf8(D->Damage);
    EXPECT_EQ(Damage.empty(), C.Says.empty()) << Damage;
    for (const char16_t* S : C.Says) EXPECT_NE(D->Damage.find(S), AWString::npos) << Damage;
    EXPECT_EQ(D->CDir.GetItem(0).Name(), u"datos-ñ0.bin") << "names decoded as the directory's";
    // An entry cut before its descriptor must not pass for an empty file.
    EXPECT_NE(D->CDir.GetItem(D->CDir.Count() - 1).CompressedSize(), 0);
  }
}

// Entries that share their data are refused as a whole archive; entries without data, and data
// cut off by the end of the file, are not overlaps.
TEST(LoadDirDamage, OverlappingEntriesAreRefused) {
  auto Refused = [](const std::string& Bytes) -> AWString {
    TMemoryStream M;
    test::TTestDirHost Host;
    try {
      Loaded(Bytes, M, Host);
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, 57);
      return E.Message();
    }
    return {};
  };
  {
    // Many central records for one local header: the classic small file that expands hugely.
    test::TZipBuilder B;
    B.AddDeflated("bomba-ñ.bin", std::string(100000, 'z')).Entries().back().Flags = 0x0800;
    std::string Z = B.Build();
    const size_t Dir = B.Layout().CentralDirOffset, DirSize = B.Layout().CentralDirSize;
    const std::string Record = Z.substr(Dir, DirSize);
    std::string Many;
    for (int I = 0; I < 20; ++I) Many += Record;
    const uint16_t Count = 20;
    std::string End = test::EndRecordBytes(0, 0, Count, Count, static_cast<uint32_t>(Many.size()),
                                           static_cast<uint32_t>(Dir), 0);
    const AWString Message = Refused(Z.substr(0, Dir) + Many + End);
    EXPECT_NE(Message.find(u"entry \"bomba-ñ.bin\" overlaps"), AWString::npos) << Utf16ToUtf8(Message);
  }
  {
    // Data that runs into the next entry's local header.
    test::TZipBuilder B;
    B.AddStored("uno.txt", "first").AddStored("dos.txt", "second");
    B.Entries()[0].Central.CompSize = B.Entries()[0].Central.UncompSize = 40;
    EXPECT_NE(Refused(B.Build()).find(u"\"uno.txt\" overlaps entry \"dos.txt\""), AWString::npos);
  }
  {
    // Data that runs into the directory.
    test::TZipBuilder B;
    B.AddStored("uno.txt", "first");
    B.Entries()[0].Central.CompSize = 40;
    EXPECT_NE(Refused(B.Build()).find(u"overlaps the central directory"), AWString::npos);
  }
  {
    // Empty entries sharing one offset expand to nothing: not refused.
    test::TZipBuilder B;
    B.AddStored("a", "").AddStored("b", "");
    B.Entries()[1].Central.RelOffsetLH = 0;
    B.Entries()[1].Name = "a";
    EXPECT_EQ(Refused(B.Build()), AWString());
  }
}

}  // namespace
}  // namespace arkwell
