// Loading directories exactly as their end records describe them: every entry whatever
// surrounds the directory (a comment holding a fake end record, a prefix that is itself an
// archive or starts with a signature), and more entries than the 16-bit count holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/container/dir_manager.h"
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
  EXPECT_EQ(D.CDir.GetItem(69999).Name, u"f/69999");
}

}  // namespace
}  // namespace arkwell
