// Hostile bytes: every truncation of small fixtures, random bit flips and random bytes either
// load or fail with EAWException or a stream error — never a crash, a hang or another kind
// of failure (an allocation sized by an unchecked count shows up as std::bad_alloc).
#include <gtest/gtest.h>

#include <random>

#include "crafted_zip.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/text.h"
#include "test_host.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

// Loads Bytes (and, when that worked, writes the directory back); returns what happened.
::testing::AssertionResult LoadsOrFailsCleanly(const std::string& Bytes, bool Corrupted) {
  TMemoryStream M;
  if (!Bytes.empty()) M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  test::TTestDirHost Host;
  Host.OpenCorrupted = Corrupted;
  try {
    TAWDirManager D(&M, false, &Host);
    D.LoadDir();
    if (D.CDir.Count() > static_cast<int32_t>(Bytes.size() / 30 + 1))
      return ::testing::AssertionFailure() << "more entries than the bytes can hold: " << D.CDir.Count();
    D.IsSFXArchive();
    D.IsEncrypted();
    D.SaveDir(false, nullptr);
  } catch (const EAWException&) {
  } catch (const EStreamError&) {
  } catch (const std::exception& E) {
    return ::testing::AssertionFailure() << "unexpected exception: " << E.what();
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> Samples() {
  std::vector<std::string> Out;
  for (const char* Name : {"plain.zip", "zip64.zip", "streamed.zip"})
    Out.push_back(test::ReadFileBytes(Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/" + Name)));
  test::TCraftZip Z;
  Z.Entries = {{.Name = "a", .Data = "12345", .CentralExtra = test::ExtraBlock(1, test::Le64(5))},
               {.Name = "b/", .ExternalAttr = 0x10, .CentralExtra = test::ExtraBlock(0x554E, "NUCX" + test::Le32(1) + "x\0")}};
  Z.Stub = "MZ";
  Z.OffsetsCountStub = false;
  Z.Zip64 = true;
  Z.Zip64LocatorCountsStub = false;
  Z.Comment = "c";
  Out.push_back(Z.Build());
  return Out;
}

TEST(BadInput, EveryTruncation) {
  for (const std::string& Sample : Samples())
    for (size_t Length = 0; Length < Sample.size(); ++Length)
      for (bool Corrupted : {true, false})
        ASSERT_TRUE(LoadsOrFailsCleanly(Sample.substr(0, Length), Corrupted)) << "length " << Length;
}

TEST(BadInput, RandomBitFlips) {
  std::mt19937 Rng(20241213);
  for (const std::string& Sample : Samples())
    for (int Round = 0; Round < 400; ++Round) {
      std::string Bytes = Sample;
      const int Flips = 1 + static_cast<int>(Rng() % 8);
      for (int f = 0; f < Flips; ++f) Bytes[Rng() % Bytes.size()] ^= static_cast<char>(1u << (Rng() % 8));
      // Flips near the end hit the end records, the most sensitive bytes: bias a third there.
      if (Round % 3 == 0) Bytes[Bytes.size() - 1 - Rng() % std::min<size_t>(Bytes.size(), 120)] ^= static_cast<char>(Rng());
      ASSERT_TRUE(LoadsOrFailsCleanly(Bytes, Round % 2 == 0)) << "round " << Round;
    }
}

TEST(BadInput, RandomBytes) {
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 300; ++Round) {
    std::string Bytes(Rng() % 3000, '\0');
    for (char& C : Bytes) C = static_cast<char>(Rng());
    // Sprinkle signatures so that the searches have candidates to reject.
    for (int k = 0; k < 6 && Bytes.size() > 8; ++k) {
      static const char* Sigs[] = {"PK\5\6", "PK\3\4", "PK\6\6", "PK\6\7", "PK\1\2", "PK\7\10"};
      Bytes.replace(Rng() % (Bytes.size() - 4), 4, Sigs[Rng() % 6], 4);
    }
    ASSERT_TRUE(LoadsOrFailsCleanly(Bytes, Round % 2 == 0)) << "round " << Round;
  }
}

// A file made of nothing but local-header signatures with the data-descriptor flag must be
// rebuilt in time proportional to its size.
TEST(BadInput, ManyHeadersRebuildQuickly) {
  std::string Bytes;
  for (uint32_t i = 0; Bytes.size() < 3'000'000; ++i)
    Bytes += "PK\3\4" + test::Le16(20) + test::Le16(8) + std::string(18, '\0') + test::Le16(4) + test::Le16(0) +
             test::Le32(i);
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  TAWDirManager D(&M, false, nullptr);
  D.LoadDir();
  EXPECT_EQ(D.CDir.Count(), static_cast<int32_t>(Bytes.size() / 34));
}

// An end record that claims 65 534 entries in a directory of 40 bytes, and a Zip64 record
// claiming 2^31 entries: rejected before anything is allocated for them.
TEST(BadInput, HugeCountsAreNotTrusted) {
  test::TCraftZip Z;
  Z.Entries = {{.Name = "a", .Data = "x"}};
  std::string Bytes = Z.Build();
  Bytes.replace(Bytes.size() - 22 + 8, 4, test::Le16(0xFFFE) + test::Le16(0xFFFE));
  EXPECT_TRUE(LoadsOrFailsCleanly(Bytes, false));
  test::TCraftZip Z64 = Z;
  Z64.Zip64 = true;
  std::string B64 = Z64.Build();
  B64.replace(B64.size() - 22 - 20 - 56 + 32, 8, test::Le64(0x7FFFFFFF));
  EXPECT_TRUE(LoadsOrFailsCleanly(B64, false));
  EXPECT_TRUE(LoadsOrFailsCleanly(B64, true));
}

}  // namespace
}  // namespace arkwell
