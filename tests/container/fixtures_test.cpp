// Every peer-tool fixture loads with the entries, sizes, offsets, names and stub length that
// Python's zipfile and zipinfo report for it (recorded in the .expect files).
#include <gtest/gtest.h>

#include "engine/container/dir_manager.h"
#include "platform/codepage.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "test_host.h"
#include "tests/support/fixture_expect.h"

namespace arkwell {
namespace {

// Where our name differs from Python's on purpose. infozip-utf8.zip stores UTF-8 bytes without
// the UTF-8 flag: Python shows them as code page 437 box drawing; we read bytes that are valid
// UTF-8 as UTF-8, as Info-ZIP's unzip and 7-Zip do.
const char* NameWeGive(const std::string& Archive, const std::string& PythonName) {
  if (Archive.ends_with("infozip-utf8.zip") && PythonName.starts_with("Gr")) return "Gr\xC3\xBC\xC3\x9F" "e.txt";
  return nullptr;
}

TEST(Fixtures, LoadAsPeersListThem) {
  // Python decodes unflagged names as code page 437; so do we with OEM 437 and ANSI 1252.
  if (!SetSystemCodePages(1252, 437) && (AnsiCodePage() != 1252 || OemCodePage() != 437))
    GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  const std::vector<std::string> Files = test::ListExpectations(ARKWELL_TEST_DATA);
  ASSERT_FALSE(Files.empty());
  for (const std::string& ExpectFile : Files) {
    SCOPED_TRACE(ExpectFile);
    const test::TFixtureExpect X = test::LoadExpectations(ExpectFile);
    TFileStream File(Utf8ToUtf16(X.Archive), fmOpenRead | fmShareDenyWrite);
    test::TTestDirHost Host;
    Host.OpenCorrupted = false;  // a fixture must load from its directory, not a rebuild
    TAWDirManager D(&File, false, &Host);
    D.LoadDir();
    EXPECT_EQ(static_cast<uint64_t>(File.Size()), X.Size);
    EXPECT_EQ(static_cast<uint64_t>(D.StubSize), X.StubSize);
    EXPECT_EQ(D.ArchiveComment, X.Comment);
    ASSERT_EQ(static_cast<size_t>(D.CDir.Count()), X.Entries.size());
    for (size_t i = 0; i < X.Entries.size(); ++i) {
      const test::TFixtureEntry& E = X.Entries[i];
      const TDirItem It = D.CDir.GetItem(static_cast<int32_t>(i));
      SCOPED_TRACE(E.Name);
      const char* Ours = NameWeGive(X.Archive, E.Name);
      EXPECT_EQ(Utf16ToUtf8(AWString(It.Name())), Ours ? std::string(Ours) : E.Name);
      EXPECT_EQ(static_cast<uint64_t>(It.UncompressedSize()), E.UncompSize);
      EXPECT_EQ(static_cast<uint64_t>(It.CompressedSize()), E.CompSize);
      EXPECT_EQ(It.CentralDir.crc32, E.Crc);
      EXPECT_EQ(static_cast<uint64_t>(It.LocalHeaderOffset()), E.Offset);
      EXPECT_EQ(It.CentralDir.compMethod, E.Method);
      EXPECT_EQ(It.CentralDir.genPurposeFlag, E.Flags);
      EXPECT_EQ(It.CentralDir.nameLength, E.RawName.size());
      EXPECT_EQ(It.CentralDir.externalAttr, E.ExternalAttr);
      EXPECT_EQ(It.Comment(), E.Comment);
    }
  }
}

// The unflagged UTF-8 bytes are UTF-8 whichever page the names are said to be in.
TEST(Fixtures, UnflaggedUtf8NameWhateverTheCodePage) {
  struct TCase {
    const char* What;
    bool Oem;
    unsigned CodePage;
  };
  const TCase Cases[] = {{"OEM", true, 0}, {"ANSI", false, 0}, {"866", true, 866}, {"932", true, 932}};
  for (const TCase& C : Cases) {
    TFileStream File(Utf8ToUtf16(std::string(ARKWELL_TEST_DATA) + "/infozip-utf8.zip"), fmOpenRead | fmShareDenyWrite);
    test::TTestDirHost Host;
    Host.OEMNames = C.Oem;
    Host.NamesCodePage = C.CodePage;
    TAWDirManager D(&File, false, &Host);
    D.LoadDir();
    ASSERT_EQ(D.CDir.Count(), 1) << C.What;
    EXPECT_EQ(D.CDir.GetItem(0).Name(), u"Gr\u00fc\u00dfe.txt") << C.What;
  }
}

}  // namespace
}  // namespace arkwell
