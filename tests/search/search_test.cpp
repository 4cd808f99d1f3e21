// Entry search over an open archive: both FindFirst forms with FindNext, the result record,
// tagging and the name lookup of the single-entry operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/archiver/arkwell.h"
#include "engine/container/dir_manager.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "tests/support/zip_writer.h"

namespace arkwell {
namespace {

using test::TZipBuilder;
using test::TZipEntry;

// Reaches the internal search steps the bulk operations use.
class TSearchArchiver : public TArkwell {
 public:
  using TAWBaseArchiver::FindEntryByName;
  using TAWBaseArchiver::TagFilesByMask;
  using TAWBaseArchiver::TagFilesByProperties;
};

// Folder names (trailing "/") and the empty name get no data; every other entry stores "data of "
// plus its name, so each file's content differs and its length is known. For "big.bin" that is 15
// bytes, which the result-record test checks.
TZipEntry Entry(const std::string& Name, uint32_t Attr = 0x20) {
  TZipEntry E;
  E.Name = Name;
  // The data test looks at the last character only, so "docs/" is empty while "docs/a.txt" gets
  // data.
  E.Data = Name.empty() || Name.back() == '/' ? "" : "data of " + Name;
  E.ExternalAttr = Attr;
  return E;
}

// The archive most cases search: top-level names with and without extensions, a folder
// entry, nested entries, a name with a leading slash and a hidden system file.
std::string TreeArchive() {
  // Entries are added in the order the expected hit lists use, since searches report hits in
  // directory order.
  TZipBuilder B;
  for (const char* N : {"a.txt", "readme", "readme.", "abc.txt", "ab"}) B.Add(Entry(N));
  B.Add(Entry("docs/", 0x10));
  B.Add(Entry("docs/a.txt"));
  B.Add(Entry("docs/sub/b.txt"));
  B.Add(Entry("/docs/c.txt"));
  B.Add(Entry("sys.txt", 0x06));
  return B.Build();
}

class SearchTest : public ::testing::Test {
 protected:
  // The stream is emptied first so bytes left by an earlier, longer archive cannot follow the new
  // one. It is rewound after writing because WriteBuffer leaves the position at the end.
  void Open(const std::string& Bytes) {
    Stream.SetSize(0);
    Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
    A.OpenArchive(Stream, false);
  }
  // Every hit of a mask-driven search, as StoredPath + FileName in UTF-8.
  std::vector<std::string> Hits(const std::u16string& Mask, int32_t Attr = 10431, const std::u16string& Excl = u"") {
    std::vector<std::string> Out;
    TAWArchiveItem F;
    // FindFirst fills F and returns true on a hit, and FindNext continues from the state kept in
    // F. The loop stops at the first false, so a search with no hits yields an empty vector.
    for (bool Hit = A.FindFirst(Mask, F, Attr, Excl); Hit; Hit = A.FindNext(F))
      Out.push_back(Utf16ToUtf8(F.StoredPath + F.FileName));
    return Out;
  }
  // The parameterless FindFirst takes its masks, exclusions and attribute filter from the
  // archiver's properties instead of from arguments.
  std::vector<std::string> PropertyHits() {
    std::vector<std::string> Out;
    TAWArchiveItem F;
    for (bool Hit = A.FindFirst(F); Hit; Hit = A.FindNext(F)) Out.push_back(Utf16ToUtf8(F.StoredPath + F.FileName));
    return Out;
  }
  TMemoryStream Stream;
  // TSearchArchiver is used so the tagging and name-lookup tests can reach the protected steps.
  TSearchArchiver A;
};

using Names = std::vector<std::string>;

TEST_F(SearchTest, MaskDrivenSearchSelectsTheDocumentedEntries) {
  Open(TreeArchive());
  struct Case {
    const char* What;
    std::u16string Mask;
    bool Recurse;
    int32_t Attr;
    std::u16string Exclusion;
    Names Expected;
  };
  // Stored "/" separators come back as "\", and the folder entry "docs/" is reported as "docs"
  // without its separator.
  const Names All = {"a.txt", "readme", "readme.", "abc.txt", "ab", "docs", "docs\\a.txt", "docs\\sub\\b.txt",
                     "\\docs\\c.txt", "sys.txt"};
  // Every case searches the same open archive. In "*." the trailing dot of "readme." counts as no
  // extension, and "ab**" needs at least one character after "ab", so it drops "ab" itself.
  const Case Cases[] = {
      {"*.* takes names without a dot", u"*.*", true, 10431, u"", All},
      {"* likewise", u"*", true, 10431, u"", All},
      {"*. takes names without extension", u"*.", true, 10431, u"", {"readme", "readme.", "ab", "docs"}},
      {"ASCII case folds, file-name fallback", u"A*.TXT", true, 10431, u"", {"a.txt", "abc.txt", "docs\\a.txt"}},
      {"ab* takes ab", u"ab*", true, 10431, u"", {"abc.txt", "ab"}},
      {"ab** needs one more character", u"ab**", true, 10431, u"", {"abc.txt"}},
      {"plain name finds nested entries when recursing", u"a.txt", true, 10431, u"", {"a.txt", "docs\\a.txt"}},
      {"exclusion in slash form", u"*.txt", true, 10431, u"docs/*", {"a.txt", "abc.txt", "\\docs\\c.txt", "sys.txt"}},
      {"exclusion is not converted", u"*.txt", true, 10431, u"docs\\*",
       {"a.txt", "abc.txt", "docs\\a.txt", "docs\\sub\\b.txt", "\\docs\\c.txt", "sys.txt"}},
      {"no attributes: folders and system files left out", u"*.*", true, 0, u"",
       {"a.txt", "readme", "readme.", "abc.txt", "ab", "docs\\a.txt", "docs\\sub\\b.txt", "\\docs\\c.txt"}},
      {"folder bit alone admits the folder", u"docs", true, 0x10, u"", {"docs"}},
      {"drive dropped, backslashes converted", u"C:\\docs\\*.txt", true, 10431, u"", {"\\docs\\c.txt"}},
      {"UNC share dropped", u"\\\\srv\\share\\docs\\*.txt", true, 10431, u"", {"\\docs\\c.txt"}},
      {"no recursion: one folder", u"docs\\*.txt", false, 10431, u"", {"docs\\a.txt"}},
      {"no recursion: top level only", u"*.txt", false, 10431, u"", {"a.txt", "abc.txt", "sys.txt"}},
      {"no recursion, exact name through the index", u"docs\\A.TXT", false, 0, u"docs/*", {"docs\\a.txt"}},
      {"no recursion, exact name absent", u"docs\\none.txt", false, 10431, u"", {}},
      {"empty mask matches nothing", u"", true, 10431, u"", {}},
  };
  for (const Case& C : Cases) {
    // Recurse is a persistent option, so it is set for every case; otherwise the previous case's
    // value would carry over.
    A.Options().SetRecurse(C.Recurse);
    EXPECT_EQ(Hits(C.Mask, C.Attr, C.Exclusion), C.Expected) << C.What;
  }
}

// A folder entry known only by its trailing "/" (Java's ZipOutputStream writes no attributes)
// is reported and filtered as a folder; a name without it is not one.
TEST_F(SearchTest, FolderKnownByItsSlashHasTheFolderAttribute) {
  TZipBuilder B;
  // The non-ASCII names are UTF-8 in the source and must come back unchanged.
  for (const auto& [Name, Attr] : std::vector<std::pair<std::string, uint32_t>>{
           {"Ñandú/", 0}, {"vacío/x/", 0}, {"docs/", 0x10}, {"empty", 0}, {"f.txt", 0x20}})
    B.Add(Entry(Name, Attr));
  Open(B.Build());
  struct Case {
    const char* Name;
    uint32_t Attributes;
  };
  // Only the 0x10 bit is expected for names that ended in "/", even with 0 stored. "empty" has no
  // slash and stays 0, and the 0x20 of "f.txt" passes through.
  const Case Cases[] = {{"Ñandú", 0x10}, {"vacío\\x", 0x10}, {"docs", 0x10}, {"empty", 0},
                        {"f.txt", 0x20}};
  TAWArchiveItem F;
  size_t I = 0;
  for (bool Hit = A.FindFirst(u"*.*", F, 10431, u""); Hit; Hit = A.FindNext(F), ++I) {
    ASSERT_LT(I, std::size(Cases));
    EXPECT_EQ(Utf16ToUtf8(F.StoredPath + F.FileName), Cases[I].Name);
    EXPECT_EQ(F.ExternalFileAttributes, Cases[I].Attributes) << Cases[I].Name;
  }
  // Equality also catches a search that stopped early with fewer hits than cases.
  EXPECT_EQ(I, std::size(Cases));
  // Without the folder bit in the filter the folders are left out.
  EXPECT_EQ(Hits(u"*.*", 0), (Names{"empty", "f.txt"}));
}

TEST_F(SearchTest, DriveIsKeptWhenPathsKeepDrives) {
  Open(TreeArchive());
  A.Options().SetStorePath(spFullPathWithDrive);
  // With drives kept, "C:" stays in the mask and no stored name carries a drive, so nothing
  // matches. Compare the "drive dropped" mask case, which finds "\docs\c.txt".
  EXPECT_EQ(Hits(u"C:\\docs\\*.txt"), Names{});
}

TEST_F(SearchTest, PropertyDrivenSearchUsesTheMaskListsWithoutFallback) {
  Open(TreeArchive());
  struct Case {
    const char* What;
    TAWStringList Masks;
    TAWStringList Exclusions;
    bool Recurse;
    Names Expected;
  };
  const Case Cases[] = {
      {"plain name: no file-name fallback", {u"a.txt"}, {}, true, {"a.txt"}},
      {"wildcard reaches nested entries", {u"*.txt"}, {}, true,
       {"a.txt", "abc.txt", "docs\\a.txt", "docs\\sub\\b.txt", "\\docs\\c.txt", "sys.txt"}},
      {"exclusions in backslash form apply", {u"*.txt"}, {u"docs\\*"}, true,
       {"a.txt", "abc.txt", "\\docs\\c.txt", "sys.txt"}},
      {"several masks, directory order; a name's trailing dot is ignored", {u"ab", u"readme"}, {}, true,
       {"readme", "readme.", "ab"}},
      {"no masks, no hits", {}, {}, true, {}},
      {"no recursion keeps each mask to its folder", {u"docs\\*.txt", u"ab"}, {}, false, {"ab", "docs\\a.txt"}},
  };
  for (const Case& C : Cases) {
    // All three properties are set on every case, so an empty list replaces the previous case's
    // masks.
    A.SetFileMasks(C.Masks);
    A.SetExclusionMasks(C.Exclusions);
    A.Options().SetRecurse(C.Recurse);
    EXPECT_EQ(PropertyHits(), C.Expected) << C.What;
  }
  // The attribute filter comes from Options().SearchAttr.
  A.Options().SetRecurse(true);
  A.SetFileMasks({u"*"});
  A.SetExclusionMasks({});
  A.Options().SetSearchAttr(0);
  // 8 is the ten entries minus the "docs" folder and "sys.txt", the same set as the mask case run
  // with attribute 0.
  EXPECT_EQ(PropertyHits().size(), 8u);
}

TEST_F(SearchTest, ExactLookupIgnoresAttributesAndFindNextThenFails) {
  TZipBuilder B;
  B.Add(Entry("a.txt"));
  B.Add(Entry("DOCS/A.TXT", 0x06));
  Open(B.Build());
  // Without recursion a mask naming one exact path is looked up in the name index. The hit is
  // still returned with attribute 0 and the exclusion "*", which would otherwise reject it.
  A.Options().SetRecurse(false);
  TAWArchiveItem F;
  ASSERT_TRUE(A.FindFirst(u"docs\\a.txt", F, 0, u"*"));
  // Items are numbered from 0, so 1 is the second entry, "DOCS/A.TXT". Its stored case is reported
  // even though the mask was lower case.
  EXPECT_EQ(F.Handle.ItemNo, 1);
  EXPECT_EQ(F.FileName, u"A.TXT");
  EXPECT_EQ(F.StoredPath, u"DOCS\\");
  EXPECT_FALSE(A.FindNext(F));
  // The second FindNext checks that a finished exact lookup stays finished instead of restarting.
  EXPECT_FALSE(A.FindNext(F));
}

TEST_F(SearchTest, ResultRecordCarriesTheEntryFields) {
  TZipBuilder B;
  B.Add(Entry("empty.txt"));
  // Clearing the data makes a zero-length entry, whose compression rate is reported as 100.
  B.Entries()[0].Data.clear();
  // 10000 zero bytes deflate to well under 100 bytes. For example, 40 compressed bytes give (1 -
  // 40/10000) * 100 = 99.6.
  B.AddDeflated("dir/zeros.bin", std::string(10000, '\0'));
  TZipEntry Grown = Entry("random.bin");
  Grown.Data = "xyz";
  Grown.Deflate = true;  // three bytes deflate to more than three
  // Bit 0 of the ZIP general-purpose flags marks an encrypted entry, and it is reported as
  // Encrypted.
  Grown.Flags = 1;
  Grown.Comment = "note";
  Grown.DosDate = 0x5a65;
  Grown.DosTime = 0x7396;
  B.Add(Grown);
  TZipEntry Big = Entry("big.bin");
  // The sizes go into the central directory's Zip64 field, yet the record still shows the real
  // 15-byte size, stored uncompressed.
  Big.Zip64Central = true;
  B.Add(Big);
  Open(B.Build());

  TAWArchiveItem F;
  ASSERT_TRUE(A.FindFirst(u"empty.txt", F, 10431, u""));
  EXPECT_EQ(F.UncompressedSize, 0);
  EXPECT_DOUBLE_EQ(F.CompressionRate, 100);

  ASSERT_TRUE(A.FindFirst(u"zeros.bin", F, 10431, u""));
  EXPECT_EQ(F.FileName, u"zeros.bin");
  EXPECT_EQ(F.StoredPath, u"dir\\");
  EXPECT_EQ(F.UncompressedSize, 10000);
  EXPECT_LT(F.CompressedSize, 100);
  EXPECT_NEAR(F.CompressionRate, (1 - F.CompressedSize / 10000.0) * 100, 1e-9);
  // zeros.bin is item 1 of the central directory. The record's CRC must equal the stored one and
  // be non-zero for 10000 zeros.
  EXPECT_EQ(static_cast<uint32_t>(F.CRC), A.DirManager()->CDir.GetItemPtr(1)->CentralDir.crc32);
  EXPECT_NE(F.CRC, 0);

  ASSERT_TRUE(A.FindFirst(u"random.bin", F, 10431, u""));
  EXPECT_GT(F.CompressedSize, F.UncompressedSize);
  // The rate never goes negative: a compressed size above the uncompressed size gives 0.
  EXPECT_DOUBLE_EQ(F.CompressionRate, 0);
  EXPECT_TRUE(F.Encrypted);
  EXPECT_EQ(F.Comment, "note");
  EXPECT_EQ(F.LastModFileDate, 0x5a65);
  EXPECT_EQ(F.LastModFileTime, 0x7396);
  EXPECT_EQ(F.ExternalFileAttributes, 0x20u);

  ASSERT_TRUE(A.FindFirst(u"big.bin", F, 10431, u""));
  EXPECT_EQ(F.UncompressedSize, static_cast<int64_t>(std::string("data of big.bin").size()));
  EXPECT_EQ(F.CompressedSize, F.UncompressedSize);
  EXPECT_EQ(static_cast<uint32_t>(F.CRC), A.DirManager()->CDir.GetItemPtr(3)->CentralDir.crc32);
}

TEST_F(SearchTest, NoHitLeavesTheRecordAlone) {
  Open(TreeArchive());
  TAWArchiveItem F;
  ASSERT_TRUE(A.FindFirst(u"ab", F, 10431, u""));
  const TAWArchiveItem Before = F;
  // A search without a hit returns false and leaves the earlier result in F untouched.
  EXPECT_FALSE(A.FindFirst(u"nothing*", F, 10431, u""));
  EXPECT_EQ(F.FileName, Before.FileName);
  EXPECT_EQ(F.Handle.ItemNo, Before.Handle.ItemNo);
  // A mask too long for the search record matches nothing instead of a shortened mask.
  EXPECT_FALSE(A.FindFirst(std::u16string(300, u'*'), F, 10431, u""));
  EXPECT_EQ(F.FileName, Before.FileName);
}

TEST_F(SearchTest, ClosedArchiveHasNoEntries) {
  TAWArchiveItem F;
  // OpenArchive is never called here, so both FindFirst forms and the name lookup report nothing
  // instead of failing.
  EXPECT_FALSE(A.FindFirst(u"*.*", F, 10431, u""));
  EXPECT_FALSE(A.FindFirst(F));
  // Only the return value is checked; Index starts at -1 either way.
  int32_t Index = -1;
  EXPECT_FALSE(A.FindEntryByName(u"a.txt", Index));
}

TEST_F(SearchTest, TaggingReplacesEarlierTags) {
  Open(TreeArchive());
  TAWDirArray& Dir = A.DirManager()->CDir;
  // Tagged lists the names of the entries whose Tagged flag is set, in their stored form with "/"
  // separators.
  auto Tagged = [&] {
    Names Out;
    for (int32_t I = 0; I < Dir.Count(); ++I)
      if (Dir.GetItemPtr(I)->Tagged) Out.push_back(Utf16ToUtf8(AWString(Dir.GetItemPtr(I)->Name())));
    return Out;
  };
  A.TagFilesByMask(u"*.txt", 10431, u"docs/*");
  EXPECT_EQ(Tagged(), (Names{"a.txt", "abc.txt", "/docs/c.txt", "sys.txt"}));
  // A second tagging call clears the earlier tags instead of adding to them.
  A.TagFilesByMask(u"readme*", 10431, u"");
  EXPECT_EQ(Tagged(), (Names{"readme", "readme."}));
  A.SetFileMasks({u"docs\\*"});
  // The property form matches the folder entry "docs/" as well as the files under it.
  A.TagFilesByProperties();
  EXPECT_EQ(Tagged(), (Names{"docs/", "docs/a.txt", "docs/sub/b.txt"}));
  // A mask without matches leaves nothing tagged.
  A.TagFilesByMask(u"none", 10431, u"");
  EXPECT_EQ(Tagged(), Names{});
}

TEST_F(SearchTest, FindEntryByNameUsesTheIndexThenTheMask) {
  Open(TreeArchive());
  struct Case {
    std::u16string Name;
    bool Found;
    int32_t Index;
  };
  // Indexes count from 0 in directory order: 1 is "readme", 6 is "docs/a.txt" and 7 is
  // "docs/sub/b.txt".
  const Case Cases[] = {
      {u"DOCS/A.TXT", true, 6},      // index, ASCII case folded
      {u"docs\\sub\\b.txt", true, 7},  // not in the index as given; the mask search converts it
      {u"*.", true, 1},               // a mask: the first hit
      {u"docs/missing.txt", false, -1},
  };
  for (const Case& C : Cases) {
    // Index is reset for every case and is checked only when the lookup succeeds.
    int32_t Index = -1;
    EXPECT_EQ(A.FindEntryByName(C.Name, Index), C.Found) << Utf16ToUtf8(C.Name);
    if (C.Found) {
      EXPECT_EQ(Index, C.Index) << Utf16ToUtf8(C.Name);
    }
  }
}

}  // namespace
}  // namespace arkwell
