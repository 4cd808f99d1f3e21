// The committed peer-tool fixtures agree with their .expect listings, and the parser is strict.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/text.h"
#include "tests/support/fixture_expect.h"
#include "tests/support/temp_dir.h"

namespace arkwell::test {
namespace {

// Reads a little-endian field. std::string::at throws std::out_of_range past the end, so a wrong
// offset fails the test instead of reading outside the data; U32 joins two halves.
uint16_t U16(const std::string& B, uint64_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(B.at(At)) |
                               static_cast<uint8_t>(B.at(At + 1)) << 8);
}
uint32_t U32(const std::string& B, uint64_t At) {
  return U16(B, At) | static_cast<uint32_t>(U16(B, At + 2)) << 16;
}

std::string Archive(const TFixtureExpect& X) { return X.Archive; }

TEST(FixtureSet, EveryListingMatchesItsArchive) {
  const std::vector<std::string> Listings = ListExpectations(ARKWELL_TEST_DATA);
  std::set<std::string> Names;
  // Keeps only the text after the last slash or backslash; when neither is found, npos + 1 wraps
  // to 0 and the whole path is kept.
  for (const std::string& Path : Listings) Names.insert(Path.substr(Path.find_last_of("/\\") + 1));
  // The set other tests loop over; a fixture lost on regeneration shows up here.
  for (const char* Must : {"plain.zip.expect", "zip64.zip.expect", "streamed.zip.expect",
                           "sfx-fixed.exe.expect", "sfx-unfixed.exe.expect", "comment.zip.expect",
                           "7z.zip.expect", "utf8-names.zip.expect", "cp437-names.zip.expect",
                           "comments.zip.expect", "bsdtar.zip.expect", "tree.zip.expect"}) {
    EXPECT_TRUE(Names.count(Must)) << Must;
  }

  for (const std::string& Path : Listings) {
    SCOPED_TRACE(Path);
    const TFixtureExpect X = LoadExpectations(Path);
    const std::string Bytes = ReadFileBytes(Utf8ToUtf16(Archive(X)));
    EXPECT_EQ(Bytes.size(), X.Size);
    ASSERT_FALSE(X.Entries.empty());
    // The first local header must begin right after the stub bytes.
    EXPECT_EQ(X.Entries.front().Offset, X.StubSize);
    for (const TFixtureEntry& E : X.Entries) {
      SCOPED_TRACE(E.Name);
      // 30 is the fixed local header size; checking it plus the name length keeps the reads below
      // inside Bytes.
      ASSERT_LE(E.Offset + 30 + E.RawName.size(), Bytes.size());
      // Within the local header, the method sits at offset 8, the CRC at 14 and the name length at
      // 26.
      EXPECT_EQ(U32(Bytes, E.Offset), 0x04034B50u);
      EXPECT_EQ(U16(Bytes, E.Offset + 8), E.Method);
      EXPECT_EQ(Bytes.substr(E.Offset + 30, U16(Bytes, E.Offset + 26)), E.RawName);
      // With flag bit 3 set, the local CRC can be 0 and the real value is written after the data,
      // so it is only compared when the bit is clear.
      if (!(E.Flags & 0x0008)) {
        EXPECT_EQ(U32(Bytes, E.Offset + 14), E.Crc);
      }
    }
  }
}

TEST(FixtureSet, UnfixedStubArchiveStoresOffsetsWithoutTheStub) {
  const TFixtureExpect Fixed = LoadExpectations(std::string(ARKWELL_TEST_DATA) + "/sfx-fixed.exe.expect");
  const TFixtureExpect Unfixed =
      LoadExpectations(std::string(ARKWELL_TEST_DATA) + "/sfx-unfixed.exe.expect");
  EXPECT_EQ(Fixed.StubSize, 4096u);
  EXPECT_EQ(Fixed.Shift, 0u);
  EXPECT_EQ(Unfixed.StubSize, 4096u);
  EXPECT_EQ(Unfixed.Shift, 4096u);
  // The central directory of the unfixed file holds Offset - Shift; find it by its name.
  const std::string Bytes = ReadFileBytes(Utf8ToUtf16(Unfixed.Archive));
  for (const TFixtureEntry& E : Unfixed.Entries) {
    // The search starts at byte 4096, after the stub. It steps through central header signatures
    // until the name at offset 46 matches; the stored local offset is read from offset 42.
    const size_t C = Bytes.find("PK\x01\x02", 4096);
    size_t At = C;
    while (At != std::string::npos && Bytes.compare(At + 46, E.RawName.size(), E.RawName) != 0) {
      At = Bytes.find("PK\x01\x02", At + 1);
    }
    ASSERT_NE(At, std::string::npos) << E.Name;
    EXPECT_EQ(U32(Bytes, At + 42), E.Offset - Unfixed.Shift) << E.Name;
  }
}

TEST(FixtureSet, EscapesGiveBackTheStoredBytes) {
  const std::string Data = ARKWELL_TEST_DATA;
  const TFixtureExpect Cp = LoadExpectations(Data + "/cp437-names.zip.expect");
  ASSERT_EQ(Cp.Entries.size(), 3u);
  EXPECT_EQ(Cp.Entries[0].RawName, "M\x81ller.txt");
  EXPECT_EQ(Cp.Entries[0].Name, "M\xc3\xbcller.txt");
  EXPECT_EQ(Cp.Entries[0].Flags, 0);
  const TFixtureExpect Utf = LoadExpectations(Data + "/utf8-names.zip.expect");
  EXPECT_EQ(Utf.Entries.at(3).Name, "emoji-\xf0\x9f\x98\x80.txt");
  EXPECT_EQ(Utf.Entries.at(3).RawName, Utf.Entries.at(3).Name);
  EXPECT_EQ(Utf.Entries.at(3).Flags, 0x0800);
  const TFixtureExpect Com = LoadExpectations(Data + "/comments.zip.expect");
  EXPECT_EQ(Com.Comment, "the archive comment");
  EXPECT_EQ(Com.Entries.at(2).Comment, "\xe9t\xe9 raw bytes, not text");
  // The archive comment of this fixture holds an end-record signature at byte 51.
  EXPECT_EQ(LoadExpectations(Data + "/comment.zip.expect").Comment.find("PK\x05\x06"), 51u);
}

TEST(FixtureSet, ParserRejectsMalformedListings) {
  struct TBad {
    const char* Why;
    const char* Text;
  };
  // The same bad.expect file is overwritten for each case, so every text is parsed on its own.
  const TBad Cases[] = {
      {"unknown record", "sizes\t3\n"},
      {"entry with too few fields", "entry\ta\t1\t1\t00000000\t0\t0\t0000\ta\t00000000\n"},
      {"number with trailing junk", "size\t12x\n"},
      {"truncated escape", "comment\tab%4\n"},
      {"count disagrees with the entry lines", "entries\t2\n"
                                               "entry\ta\t1\t1\t0\t0\t0\t0\ta\t0\t\n"},
  };
  TTempDir Dir;
  for (const TBad& C : Cases) {
    SCOPED_TRACE(C.Why);
    WriteFileBytes(Dir.File(u"bad.expect"), C.Text);
    EXPECT_THROW(LoadExpectations(Dir.FileUtf8("bad.expect")), std::runtime_error);
  }
  // The good listing mixes a # line, CRLF endings and %XX escapes: %25 decodes to % and %09 to a
  // tab. The CRC, flags and attribute columns are hex, so ff gives 0xFF and 10 gives 0x10.
  WriteFileBytes(Dir.File(u"good.expect"),
                 "# note\r\nentries\t1\r\nentry\ta%25b\t1\t2\tff\t3\t8\t0800\ta%25b\t10\tx%09y\r\n");
  const TFixtureExpect G = LoadExpectations(Dir.FileUtf8("good.expect"));
  ASSERT_EQ(G.Entries.size(), 1u);
  EXPECT_EQ(G.Entries[0].Name, "a%b");
  EXPECT_EQ(G.Entries[0].Crc, 0xFFu);
  EXPECT_EQ(G.Entries[0].Flags, 0x0800);
  EXPECT_EQ(G.Entries[0].ExternalAttr, 0x10u);
  EXPECT_EQ(G.Entries[0].Comment, "x\ty");
  // The archive path is the listing path with ".expect" removed.
  EXPECT_EQ(G.Archive, Dir.FileUtf8("good"));
}

}  // namespace
}  // namespace arkwell::test
