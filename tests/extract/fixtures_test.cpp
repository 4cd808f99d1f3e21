// Every peer-tool fixture extracted: the tree, the bytes (size and CRC-32 the peer recorded),
// the times, and, where unzip is at hand, the same tree as unzip makes of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "engine/archiver/arkwell.h"
#include "engine/archiver/safe_entry_path.h"
#include "engine/container/dir_manager.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"
#include "tests/support/fixture_expect.h"
#include "tests/support/zip_writer.h"
#include "ui/scripted_prompts.h"

namespace arkwell::test {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
bool AllAscii(const TArkwell& A) {
  const TAWDirArray& Dir = A.DirManager()->CDir;
  for (int32_t I = 0; I < Dir.Count(); ++I)
    for (const char16_t C : const_cast<TAWDirArray&>(Dir).GetItemPtr(I)->Name())
      if (C >= 0x80) return false;
  return true;
}

bool HaveTool(const char* Tool) {
  return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}
#endif

TEST(ExtractFixtures, EveryFixtureExtractsAsRecorded) {
  const auto Listings = ListExpectations(ARKWELL_TEST_DATA);
  ASSERT_GE(Listings.size(), 10u);
  for (const auto& Listing : Listings) {
    SCOPED_TRACE(Listing);
    const TFixtureExpect Expect = LoadExpectations(Listing);
    TTempDir Out;
    TScriptedPrompts Prompts;
    TArkwell A;
    A.SetPrompts(&Prompts);
    A.SetFileName(Utf8ToUtf16(Expect.Archive));
    A.SetBaseDir(Out.Path());
    A.OpenArchive(0x40);
    A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
    // Every entry was fine: a failure would have asked the scripted prompts and thrown.
    EXPECT_EQ(A.Context().FProcessedFileNo, static_cast<int32_t>(Expect.Entries.size()));

    TAWDirArray& Dir = A.DirManager()->CDir;
    ASSERT_EQ(Dir.Count(), static_cast<int32_t>(Expect.Entries.size()));
    std::map<std::string, std::string> Ours = FilesUnder(Out.Path());
    size_t Files = 0;
    for (int32_t I = 0; I < Dir.Count(); ++I) {
      const TDirItem& Item = *Dir.GetItemPtr(I);
      const TFixtureEntry& E = Expect.Entries[I];
      AWString Path = Out.Path() + SafeEntryPath(AWString(Item.Name()));
      for (char16_t& C : Path)
        if (C == u'\\') C = u'/';
      SCOPED_TRACE(E.Name);
      if (Item.Name().back() == u'/') {
        EXPECT_TRUE(DirectoryExists(Path));
        continue;
      }
      ++Files;
      const std::string Bytes = ReadFileBytes(Path);
      EXPECT_EQ(Bytes.size(), E.UncompSize);
      EXPECT_EQ(Crc32Of(Bytes), E.Crc);
      EXPECT_EQ(FileGetDosTime(Path),
                static_cast<int32_t>((uint32_t(Item.CentralDir.lastModDate) << 16) |
                                     Item.CentralDir.lastModTime));
    }
    EXPECT_EQ(Ours.size(), Files);

#ifndef _WIN32
    // The same tree and bytes as unzip makes, where names need no decoding choices.
    if (!HaveTool("unzip") || !AllAscii(A)) continue;
    TTempDir Peer;
    const std::string Cmd = "unzip -o -qq '" + Expect.Archive + "' -d '" +
                            Utf16ToUtf8(Peer.Path()) + "' >/dev/null 2>&1";
    (void)std::system(Cmd.c_str());
    EXPECT_EQ(Ours, FilesUnder(Peer.Path()));
    EXPECT_EQ(FoldersUnder(Out.Path()), FoldersUnder(Peer.Path()));
#endif
  }
}

}  // namespace
}  // namespace arkwell::test
