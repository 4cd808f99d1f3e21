// vostrel's command line: usage errors, a build, a failed build, and their exit codes.
#include "builder/vostrel_cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builder/main_unit.h"
#include "platform/text.h"
#include "tests/support/stub_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

AWString TestData(const char16_t* Name) { return Utf8ToUtf16(ARKWELL_TEST_DATA "/") + Name; }

struct TRun {
  int Code;
  std::string Out, Err;
};

TRun RunVostrel(const std::vector<AWString>& Args, const AWString& Program = u"/opt/vostrel",
               bool Progress = false) {
  std::ostringstream Out, Err;
  const int Code = RunVostrelCommandLine(Args, Program, Out, Err, Progress);
  return {Code, Out.str(), Err.str()};
}

TEST(VostrelCommandLine, BadUsageExitsWithTwo) {
  const std::vector<std::vector<AWString>> Cases = {
      {u"only-archive"},
      {u"a.zip", u"out", u"extra"},
      {u"a.zip", u"out", u"--stub"},
      {u"--frobnicate", u"a.zip", u"out"},
  };
  for (const auto& Args : Cases) {
    const TRun R = RunVostrel(Args);
    EXPECT_EQ(R.Code, vxUsage) << Utf16ToUtf8(Args[0]);
    EXPECT_NE(R.Err.find("Usage: vostrel ARCHIVE OUTPUT"), std::string::npos);
    EXPECT_TRUE(R.Out.empty());
  }
}

TEST(VostrelCommandLine, HelpAndVersionExitWithZero) {
  const TRun Help = RunVostrel({u"--help"});
  EXPECT_EQ(Help.Code, vxOk);
  EXPECT_NE(Help.Out.find("Exit codes"), std::string::npos);
  const TRun Version = RunVostrel({u"--version"});
  EXPECT_EQ(Version.Code, vxOk);
  EXPECT_EQ(Version.Out.rfind("vostrel ", 0), 0u);
}

TEST(VostrelCommandLine, BuildsWithTheGivenStubAndPrintsTheResultLine) {
  TTempDir Tmp;
  const std::string Stub = StubImage(300, 'x');
  WriteFileBytes(Tmp.File(u"stub"), Stub);
  const TRun R = RunVostrel({TestData(u"plain.zip"), Tmp.File(u"out.run"), u"--stub", Tmp.File(u"stub")});
  EXPECT_EQ(R.Code, vxOk) << R.Err;
  EXPECT_EQ(R.Out, "SFX archivo out.run creado exitosamente.\n");
  EXPECT_EQ(ReadFileBytes(Tmp.File(u"out.run")).substr(0, 300), Stub);
}

TEST(VostrelCommandLine, DefaultStubIsKelvaneBesideTheProgram) {
  TTempDir Tmp;
  // "--" lets an output name start with a dash.
  const TRun R = RunVostrel({TestData(u"plain.zip"), u"--", Tmp.File(u"out")}, Tmp.File(u"vostrel"));
  EXPECT_EQ(R.Code, vxFailed);
#ifndef _WIN32
  EXPECT_EQ(R.Err, "Archiver: File \"" + Utf16ToUtf8(Tmp.File(u"kelvane")) +
                       "\" not found - Native error: 00018\n");
#endif
  EXPECT_TRUE(R.Out.empty());
}

TEST(VostrelCommandLine, EngineFailurePrintsItsMessageAndExitsWithOne) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(100));
  const TRun R = RunVostrel({TestData(u"sfx-fixed.exe"), Tmp.File(u"out"), u"--stub=" + Tmp.File(u"stub")});
  EXPECT_EQ(R.Code, vxFailed);
  EXPECT_EQ(R.Err, "Archiver: Archive already has SFX stub - Native error: 00050\n");
}

// On a terminal a large archive's copy and the check are shown on one line that is rewritten,
// and wiped before the result; a small archive, or no terminal, shows nothing.
TEST(VostrelCommandLine, LargeBuildsShowProgressOnATerminal) {
  TTempDir Tmp;
  WriteFileBytes(Tmp.File(u"stub"), StubImage(300));
  TZipBuilder Big;
  Big.AddStored("big.bin", std::string(BuildProgressThreshold + 1, 'b'));
  Big.WriteTo(Tmp.File(u"big.zip"));
  const AWString Stub = u"--stub=" + Tmp.File(u"stub");

  const TRun R = RunVostrel({Tmp.File(u"big.zip"), Tmp.File(u"out"), Stub}, u"/opt/vostrel", true);
  EXPECT_EQ(R.Code, vxOk) << R.Err;
  EXPECT_NE(R.Err.find("\rvostrel: copying big.zip: 0%"), std::string::npos) << R.Err;
  EXPECT_NE(R.Err.find("\rvostrel: copying big.zip: 99%"), std::string::npos);
  const size_t Check = R.Err.find("\rvostrel: checking the result: 100%");
  ASSERT_NE(Check, std::string::npos);
  EXPECT_EQ(R.Err.substr(R.Err.size() - 81), "\r" + std::string(79, ' ') + "\r");
  EXPECT_EQ(R.Out, "SFX archivo out creado exitosamente.\n");

  EXPECT_EQ(RunVostrel({Tmp.File(u"big.zip"), Tmp.File(u"out2"), Stub}).Err, "") << "not a terminal";
  EXPECT_EQ(RunVostrel({TestData(u"plain.zip"), Tmp.File(u"out3"), Stub}, u"/opt/vostrel", true).Err, "")
      << "small archive";
}

}  // namespace
}  // namespace arkwell::test
