// Encrypted entries are decoded beside their name: a password that passes the header check
// but is wrong yields garbage until the CRC at the end, and that must never stand under the
// entry's name, not even while it is written.
#include <gtest/gtest.h>

#include <string>

#include "engine/codecs/classic_cipher.h"
#include "platform/files.h"
#include "tests/extract/extract_rig.h"
#include "tests/support/encrypted_payload.h"

namespace arkwell::test {
namespace {

// A stored classic entry made with Right whose header Other passes too (1 time in 256 by
// chance; drawn until it happens).
TZipEntry EntryOtherPasswordPasses(const std::string& Name, const std::string& Data, const std::string& Right,
                                   const std::string& Other) {
  TZipEntry E;
  E.Name = Name;
  E.Data = Data;
  E.Flags = 1;
  for (int Draw = 0; Draw < 100000; ++Draw) {
    E.Payload = ClassicPayload(Right, Data, Crc32Of(Data));
    TClassicKeys Keys;
    if (CheckClassicHeaderBytes(reinterpret_cast<const uint8_t*>(E.Payload->data()), Other, Keys, Crc32Of(Data),
                                E.DosTime, E.Flags))
      return E;
  }
  ADD_FAILURE() << "no header let the other password pass";
  return E;
}

TEST(ExtractEncrypted, NothingUnderTheEntrysNameBeforeItsCheck) {
  // Several progress steps: the name is looked at while the data is written.
  std::string Data;
  while (Data.size() < 300000) Data += "row " + std::to_string(Data.size()) + "\n";
  struct Case {
    const char* Name;
    const char* Given;
    bool Existing;  // a file of that name is there before
    bool Opens;
  };
  const Case Cases[] = {
      {"right password, new file", "right", false, true},
      {"right password, replacing", "right", true, true},
      {"wrong password that passes the header, new file", "other", false, false},
      {"wrong password that passes the header, replacing", "other", true, false},
  };
  const TZipEntry Entry = EntryOtherPasswordPasses("secret.txt", Data, "right", "other");
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TExtractRig R;
    TZipBuilder B;
    B.Add(Entry);
    R.Open(B);
    R.A.SetPassword(C.Given);
    R.A.Options().SetOverwriteMode(omAlways);
    R.RecordFailures();
    if (C.Existing) {
      ASSERT_TRUE(ForceDirectories(R.Dest));
      WriteFileBytes(R.DestFile("secret.txt"), "old");
    }
    int Steps = 0;
    bool SeenOther = false;
    R.A.OnFileProgress = [&](TAWBaseArchiver&, const AWString&, double, TAWProcessOperation,
                             TAWProgressPhase Phase, bool&) {
      if (Phase != ppProcess) return;
      ++Steps;
      const bool Exists = R.Exists("secret.txt");
      if (Exists != C.Existing || (Exists && R.Read("secret.txt") != "old")) SeenOther = true;
    };
    R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    EXPECT_GT(Steps, 2);
    EXPECT_FALSE(SeenOther);
    EXPECT_EQ(R.Failures.size(), C.Opens ? 0u : 1u);
    const std::map<std::string, std::string> Left = {
        {"secret.txt", C.Opens ? Data : "old"}};
    if (C.Opens || C.Existing) {
      EXPECT_TRUE(FilesUnder(R.Dest) == Left);
    } else {
      EXPECT_TRUE(FilesUnder(R.Dest).empty());  // no temporary file left either
    }
    EXPECT_TRUE(R.Prompts.Questions().empty());
  }
}

TEST(ExtractEncrypted, SkippedEntryLeavesNothing) {
  TExtractRig R;
  TZipBuilder B;
  TZipEntry E;
  E.Name = "secret.txt";
  E.Data = "data";
  E.Flags = 1;
  E.Payload = ClassicPayload("right", E.Data, Crc32Of(E.Data));
  B.Add(E);
  R.Open(B);
  int Asked = 0;
  R.A.OnPassword = [&](TAWBaseArchiver&, const AWString&, AWByteString&, bool& Skip) {
    ++Asked;
    Skip = true;
  };
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_TRUE(FilesUnder(R.Dest).empty());
  EXPECT_EQ(Asked, 1);
}

}  // namespace
}  // namespace arkwell::test
