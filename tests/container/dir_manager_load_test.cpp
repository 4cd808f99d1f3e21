// Loading directories: the end-record search, Zip64 records, extra blocks, names, stub
// detection and offset conversion, the rebuild from local headers, and the load errors.
#include <gtest/gtest.h>

#include <functional>

#include "crafted_zip.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/codepage.h"
#include "test_host.h"

namespace arkwell {
namespace {

using test::ExtraBlock;
using test::Le16;
using test::Le32;
using test::Le64;
using test::TCraftEntry;
using test::TCraftZip;
using test::TTestDirHost;

// Copies the bytes into a new memory stream and rewinds it to the first byte, so a manager built
// on it starts reading from a known position. An empty string leaves the stream empty and skips
// the write.
std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto M = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) M->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  M->SetPosition(0);
  return M;
}

// Keeps the stream, the host and the manager together, because the manager is given pointers to
// the first two. Members are destroyed in reverse order, so Dir goes before Host and Stream. The
// bundle is always heap-held, so it never moves and those pointers stay valid.
struct TLoaded {
  TMemoryStream Stream;
  TTestDirHost Host;
  std::unique_ptr<TAWDirManager> Dir;
};

// Builds the bundle and fills its stream, then lets Setup change the host's settings before the
// manager is constructed, then runs LoadDir. Any exception from loading reaches the caller,
// because nothing here catches it.
std::unique_ptr<TLoaded> Load(const std::string& Bytes, std::function<void(TTestDirHost&)> Setup = {}) {
  auto L = std::make_unique<TLoaded>();
  if (!Bytes.empty()) L->Stream.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  if (Setup) Setup(L->Host);
  L->Dir = std::make_unique<TAWDirManager>(&L->Stream, false, &L->Host);
  L->Dir->LoadDir();
  return L;
}

// Reduces a load to its native error code: the code of a caught EAWException, or -1 when the load
// finishes without one. The loaded state is discarded either way.
int LoadNative(const std::string& Bytes, std::function<void(TTestDirHost&)> Setup = {}) {
  try {
    Load(Bytes, std::move(Setup));
  } catch (const EAWException& E) {
    return E.NativeError;
  }
  return -1;
}

// Collects the entry names in directory order, so a whole directory can be compared in one
// expectation.
std::vector<AWString> Names(const TAWDirManager& D) {
  std::vector<AWString> Out;
  for (int32_t i = 0; i < D.CDir.Count(); ++i) Out.push_back(AWString(D.CDir.GetItem(i).Name()));
  return Out;
}

// A folder (attribute 0x10, no data) and two stored files. The offset checks below show each local
// header as 30 bytes plus the name, so the three records take 34, 30 + 9 + 5 = 44 and 30 + 5 + 3 =
// 38 bytes.
TCraftZip ThreeEntries() {
  TCraftZip Z;
  Z.Entries = {{.Name = "dir/", .ExternalAttr = 0x10}, {.Name = "dir/a.txt", .Data = "hello"}, {.Name = "b.bin", .Data = "xyz"}};
  return Z;
}

TEST(LoadDir, PlainArchive) {
  TCraftZip Z = ThreeEntries();
  Z.Comment = "archive comment";
  auto L = Load(Z.Build());
  const TAWDirManager& D = *L->Dir;
  EXPECT_EQ(Names(D), (std::vector<AWString>{u"dir/", u"dir/a.txt", u"b.bin"}));
  EXPECT_EQ(D.StubSize, 0);
  EXPECT_EQ(D.CDir.GetItem(0).LocalHeaderOffset(), 0);
  // The second local header follows the 34-byte header of "dir/", with no data between them.
  EXPECT_EQ(D.CDir.GetItem(1).LocalHeaderOffset(), 34);
  EXPECT_EQ(D.CDir.GetItem(1).CompressedSize(), 5);
  EXPECT_EQ(D.ArchiveComment, "archive comment");
  // The directory starts after all three local records: 34 + 39 + 5 + 35 + 3 = 116.
  EXPECT_EQ(D.CentralDirOffset, 34 + 39 + 5 + 35 + 3);
  EXPECT_FALSE(L->Dir->IsSFXArchive());
  EXPECT_FALSE(L->Dir->IsEncrypted());
  EXPECT_FALSE(D.Zip64());
}

// A stub in front: offsets that count from the archive's start are moved by the stub's
// length (folders too, or the folder's offset would point into the stub); offsets that
// already count it stay.
TEST(LoadDir, StubOffsetsEndUpAbsolute) {
  const std::string Stub(1000, 'S');
  // Both ways of counting offsets must reach the same absolute positions: 1000 for the folder and
  // 1000 + 34 for "dir/a.txt".
  for (bool CountStub : {false, true}) {
    TCraftZip Z = ThreeEntries();
    Z.Stub = Stub;
    Z.OffsetsCountStub = CountStub;
    auto L = Load(Z.Build());
    const TAWDirManager& D = *L->Dir;
    EXPECT_EQ(D.StubSize, 1000) << CountStub;
    EXPECT_EQ(D.CDir.GetItem(0).LocalHeaderOffset(), 1000) << CountStub;
    EXPECT_EQ(D.CDir.GetItem(1).LocalHeaderOffset(), 1034) << CountStub;
    EXPECT_TRUE(L->Dir->IsSFXArchive());
  }
}

TEST(LoadDir, EmptyArchiveBehindAStub) {
  TCraftZip Z;
  Z.Stub = std::string(777, 'S');
  // With no entries there are no offsets to compare, yet the stub is still measured as the 777
  // bytes before the end record.
  auto L = Load(Z.Build());
  EXPECT_EQ(L->Dir->CDir.Count(), 0);
  EXPECT_EQ(L->Dir->StubSize, 777);
}

// Entries whose sizes follow in a data descriptor leave the CRC and sizes zero in the local
// header; the stub is still found and the offsets moved, or a streamed archive could not be
// made self-extracting. Real values there must still match.
TEST(LoadDir, DataDescriptorEntriesBehindAStub) {
  for (bool CountStub : {false, true}) {
    TCraftZip Z;
    Z.Stub = std::string(100, 'S');
    Z.OffsetsCountStub = CountStub;
    Z.Entries = {{.Name = "a", .Data = "abc", .DataDescriptor = true}, {.Name = "b", .Data = "de", .DataDescriptor = true}};
    auto L = Load(Z.Build());
    EXPECT_EQ(L->Dir->StubSize, 100) << CountStub;
    EXPECT_EQ(L->Dir->CDir.GetItem(0).LocalHeaderOffset(), 100) << CountStub;
    // The second header starts after the 100-byte stub, the first 30-byte local header, its 1-byte
    // name, 3 data bytes and a 16-byte descriptor.
    EXPECT_EQ(L->Dir->CDir.GetItem(1).LocalHeaderOffset(), 100 + 30 + 1 + 3 + 16) << CountStub;
  }
}

// A directory that lists an empty entry first and the first entry in the file second must
// not be "moved": its offsets are already right.
TEST(LoadDir, DirectoryOrderDifferentFromFileOrderIsNotMoved) {
  TCraftZip Z;
  Z.Entries = {{.Name = "first", .Data = "data1"}, {.Name = "empty", .Data = ""}};
  std::string Bytes = Z.Build();
  // Swap the two central headers (each 46 + name bytes).
  const size_t DirAt = (30 + 5 + 5) + (30 + 5);
  // The directory begins after "first" (30 + 5 + 5 = 40 bytes) and "empty" (30 + 5 = 35 bytes), at
  // 75. Each central header here is 46 + 5 = 51 bytes, and the two are cut out and written back
  // swapped.
  std::string H1 = Bytes.substr(DirAt, 46 + 5), H2 = Bytes.substr(DirAt + 51, 46 + 5);
  Bytes.replace(DirAt, 102, H2 + H1);
  auto L = Load(Bytes);
  EXPECT_EQ(Names(*L->Dir), (std::vector<AWString>{u"empty", u"first"}));
  // Each offset follows its entry through the swap: "empty" still points at 40 and "first" at 0. A
  // nonzero first offset must therefore not be read as a stub length.
  EXPECT_EQ(L->Dir->CDir.GetItem(0).LocalHeaderOffset(), 40);
  EXPECT_EQ(L->Dir->CDir.GetItem(1).LocalHeaderOffset(), 0);
}

TEST(FindCentralDirEnd, CandidateCases) {
  const std::string Base = ThreeEntries().Build();
  // With no comment, the last 22 bytes of an archive are its end record alone.
  const std::string Eocd = Base.substr(Base.size() - 22);
  struct Case {
    const char* What;
    std::string Bytes;
    bool Found;
    int64_t Position;
    size_t CommentSize;
  };
  // The fake record plus its surroundings make a 2 + 4 + 16 + 2 + 2 = 26-byte comment. Its claimed
  // 500-byte comment cannot fit in the bytes after it, so the real record at Base.size() - 22 is
  // expected, with all 26 comment bytes read.
  TCraftZip WithFake = ThreeEntries();
  // An end record inside the comment that fails the checks (comment length runs past the end).
  WithFake.Comment = "xx" + Le32(CentralDirEndSignature) + std::string(16, '\0') + Le16(500) + "yy";
  TCraftZip BigComment = ThreeEntries();
  // 65535 is the largest length the 16-bit comment field holds, so the record sits 65535 + 22
  // bytes before the end.
  BigComment.Comment = std::string(65535, 'c');
  const std::string BigBytes = BigComment.Build();
  std::string CommentPastEnd = Base;
  // The last two bytes of a comment-less record hold its comment length. A value of 5 claims bytes
  // the stream lacks, so the expected result is no record, position -1 and no comment.
  CommentPastEnd[CommentPastEnd.size() - 2] = 5;
  // The 25 bytes after a record whose comment length is 0 are tolerated: the record is still
  // found, and no comment is read.
  std::string TrailingBytes = Base + "garbage after the comment";
  const Case Cases[] = {
      {"plain", Base, true, static_cast<int64_t>(Base.size() - 22), 0},
      {"valid-looking record in the comment loses to the real one",
       WithFake.Build(), true, static_cast<int64_t>(Base.size() - 22), WithFake.Comment.size()},
      {"65535-byte comment", BigBytes, true, static_cast<int64_t>(BigBytes.size() - 65535 - 22), 65535},
      {"comment length past the end", CommentPastEnd, false, -1, 0},
      {"bytes after the comment", TrailingBytes, true, static_cast<int64_t>(Base.size() - 22), 0},
      {"shorter than a record", Eocd.substr(0, 21), false, -1, 0},
      {"empty stream", "", false, -1, 0},
  };
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Bytes);
    // No host is passed; the end-record search and the comment read work without one in every case
    // here.
    TAWDirManager D(M.get(), false, nullptr);
    TAWZipCentralDirEnd R;
    int64_t Pos;
    // Pos is checked on failure as well, where it must be -1.
    EXPECT_EQ(D.FindCentralDirEnd(R, Pos), C.Found) << C.What;
    EXPECT_EQ(Pos, C.Position) << C.What;
    EXPECT_EQ(D.ArchiveComment.size(), C.CommentSize) << C.What;
  }
}

// An end-record signature in a nested archive's stored bytes behind the real one: the check
// that the directory lies before the record rejects it when it does not fit.
TEST(FindCentralDirEnd, NearestValidRecordWins) {
  // The inner archive is stored as the outer's only entry, so its end record and central headers
  // lie inside that entry's data. Only the outer directory may come out.
  TCraftZip Inner = ThreeEntries();
  TCraftZip Outer;
  Outer.Entries = {{.Name = "inner.zip", .Data = Inner.Build()}};
  auto L = Load(Outer.Build());
  EXPECT_EQ(Names(*L->Dir), (std::vector<AWString>{u"inner.zip"}));
}

TEST(LoadDir, Zip64Records) {
  // Each pair of settings is tried. With the 300-byte stub, entry offsets count from the archive,
  // and the locator either counts the stub or not, yet StubSize and the offsets must match.
  for (bool WithStub : {false, true})
    for (bool LocatorCountsStub : {false, true}) {
      TCraftZip Z = ThreeEntries();
      Z.Zip64 = true;
      if (WithStub) {
        Z.Stub = std::string(300, 'S');
        Z.OffsetsCountStub = false;
        Z.Zip64LocatorCountsStub = LocatorCountsStub;
      }
      auto L = Load(Z.Build());
      const TAWDirManager& D = *L->Dir;
      EXPECT_TRUE(D.Zip64());
      ASSERT_EQ(D.CDir.Count(), 3);
      EXPECT_EQ(D.StubSize, WithStub ? 300 : 0);
      EXPECT_EQ(D.CDir.GetItem(1).LocalHeaderOffset(), (WithStub ? 300 : 0) + 34);
    }
}

TEST(LoadDir, Zip64LocatorWithoutRecordIs40) {
  TCraftZip Z = ThreeEntries();
  Z.Zip64 = true;
  std::string Bytes = Z.Build();
  // Counting from the end: 22 bytes of end record, 20 of locator and 56 of Zip64 end record. The
  // record's first signature byte is overwritten, so the locator points at no record.
  const size_t RecordAt = Bytes.size() - 22 - 20 - 56;
  Bytes[RecordAt] = 'X';
  EXPECT_EQ(LoadNative(Bytes), 40);
  // Not rescued by OpenCorruptedArchives either way.
  EXPECT_EQ(LoadNative(Bytes, [](TTestDirHost& H) { H.OpenCorrupted = false; }), 40);
}

TEST(LoadDir, FFFFEntriesWithoutLocatorRebuilds) {
  TCraftZip Z = ThreeEntries();
  Z.Zip64 = true;
  std::string Bytes = Z.Build();
  // The locator's signature starts 22 + 20 bytes before the end. Breaking it leaves 0xFFFF /
  // 0xFFFFFFFF markers in the end record with nothing to resolve them. The result expected is a
  // rebuild: no Zip64, all three names, and CentralDirOffset equal to the stream's length.
  const size_t LocatorAt = Bytes.size() - 22 - 20;
  Bytes[LocatorAt] = 'X';
  auto L = Load(Bytes);
  EXPECT_FALSE(L->Dir->Zip64());
  EXPECT_EQ(Names(*L->Dir), (std::vector<AWString>{u"dir/", u"dir/a.txt", u"b.bin"}));
  EXPECT_EQ(L->Dir->CentralDirOffset, static_cast<int64_t>(Bytes.size()));
}

TEST(LoadDir, ErrorCases) {
  // Strict refuses corrupted archives, and ShortDirectory below shows this also stops the rebuild.
  // Spanned puts the host in splitting mode, which turns a missing end record's 35 into 44.
  const auto Strict = [](TTestDirHost& H) { H.OpenCorrupted = false; };
  const auto Spanned = [](TTestDirHost& H) { H.Spanning = smSplitting; };
  TCraftZip TwoEmpty;
  TwoEmpty.Entries = {{.Name = "", .Data = "a"}, {.Name = "", .Data = "b"}};
  TCraftZip EmptyFirst;
  EmptyFirst.Entries = {{.Name = "", .Data = "a"}, {.Name = "b", .Data = "b"}, {.Name = "c", .Data = "c"}};
  TCraftZip Big = ThreeEntries();
  std::string Oversized = Big.Build();
  // Claim 4 GiB - 2 bytes for the second entry in its central header.
  const size_t Dir1 = Oversized.find(std::string("PK\1\2", 4));
  const size_t Dir2 = Oversized.find(std::string("PK\1\2", 4), Dir1 + 4);
  Oversized.replace(Dir2 + 20, 4, Le32(0xFFFFFFFE));
  struct Case {
    const char* What;
    std::string Bytes;
    std::function<void(TTestDirHost&)> Setup;
    int Native;
  };
  // Expected codes: 57 for sizes that reach past the stream when corrupted archives are refused
  // (allowed, the load succeeds), and 59 for a second empty name in both modes. An empty name
  // first, followed by named entries, loads.
  const Case Cases[] = {
      {"no end record, no local header", "nothing zip-like in here at all", {}, 35},
      {"shorter than 22 bytes", "PK\5\6", {}, 35},
      {"no end record while spanning", "nothing zip-like", Spanned, 44},
      {"sizes add up past the stream", Oversized, Strict, 57},
      {"sizes past the stream, corrupted archives allowed", Oversized, {}, -1},
      {"two empty names", TwoEmpty.Build(), Strict, 59},
      {"two empty names rebuild", TwoEmpty.Build(), {}, 59},
      {"an empty name before named entries", EmptyFirst.Build(), Strict, -1},
  };
  for (const Case& C : Cases) EXPECT_EQ(LoadNative(C.Bytes, C.Setup), C.Native) << C.What;
}

// A central directory cut short: a stream error when corrupted archives are refused, a
// rebuild from the local headers otherwise.
TEST(LoadDir, ShortDirectory) {
  std::string Bytes = ThreeEntries().Build();
  // Claim 4 entries in the end record.
  Bytes[Bytes.size() - 22 + 8] = 4;
  Bytes[Bytes.size() - 22 + 10] = 4;
  // With corrupted archives refused, the missing fourth header must raise EReadError. The default
  // host instead rebuilds the three entries from the local headers, with no stub.
  EXPECT_THROW(Load(Bytes, [](TTestDirHost& H) { H.OpenCorrupted = false; }), EReadError);
  auto L = Load(Bytes);
  EXPECT_EQ(Names(*L->Dir), (std::vector<AWString>{u"dir/", u"dir/a.txt", u"b.bin"}));
  EXPECT_EQ(L->Dir->StubSize, 0);
}

TEST(LoadDir, MultiVolumeIsRefused) {
  // A well-formed single archive is still refused with 45 once the host is in spanning mode.
  EXPECT_EQ(LoadNative(ThreeEntries().Build(), [](TTestDirHost& H) { H.Spanning = smSpanning; }), 45);
}

// The raw size, offset and version fields written into one central header, its extra bytes, and
// what the loaded item must show. Huge is bHugeFile and Blocks the number of extra blocks kept.
struct TExtraCase {
  const char* What;
  uint32_t CompSize, UnCompSize, RelOffset;
  uint16_t ExtractVersion;
  std::string Extra;
  // Expected afterwards.
  int64_t Comp, Uncomp, Offset;
  bool Huge;
  uint16_t Method;
  TAWCryptoAlgorithm Algorithm;
  size_t Blocks;
  AWString Name;
};

// Central headers with hand-made extra fields, loaded through a one-entry archive whose
// sizes and offset fields are patched. (Sizes stay within the entry's 3 bytes of data or beyond
// the file: data that would run into the directory is refused as overlapping.)
TEST(ParseExtraFields, Cases) {
  // AES block data: vendor version 2, vendor "AE", strength 3, then method 8, 7 bytes in all.
  // Strength 3 must give caAES_256, and method 8 must replace the header's 99.
  const std::string Aes256Deflate = ExtraBlock(AESExtraID, Le16(2) + "AE" + std::string(1, '\3') + Le16(8));
  // "NUCX", a 32-bit count (2), then that many 16-bit units, which replace the decoded name.
  const std::string Nucx = ExtraBlock(UnicodeNameExtraID, "NUCX" + Le32(2) + Le16(0x416) + Le16(0x44F));
  // Only fields holding 0xFFFFFFFF take a value from the Zip64 block (ID 1), in the order
  // uncompressed, compressed, offset. With all three marked, 3, 2, 0 give uncompressed 3 and
  // compressed 2; with only the compressed size marked, the first value goes to it. A block too
  // short for its second value leaves that size at 0. Strength 9 keeps the classic algorithm but
  // still sets the method.
  const std::vector<TExtraCase> Cases = {
      {"no extra", 3, 3, 0, 20, "", 3, 3, 0, false, 99, caPkzipClassic, 0, u"n"},
      {"only compSize marked: first value is the compressed size", 0xFFFFFFFF, 3, 0, 45,
       ExtraBlock(1, Le64(0x123456789)), 0x123456789, 3, 0, true, 99, caPkzipClassic, 1, u"n"},
      {"all three marked", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 45,
       ExtraBlock(1, Le64(3) + Le64(2) + Le64(0)), 2, 3, 0, true, 99, caPkzipClassic, 1, u"n"},
      {"Zip64 block too short for the second value", 0xFFFFFFFF, 0xFFFFFFFF, 0, 45,
       ExtraBlock(1, Le64(10) + "abc"), 0, 10, 0, true, 99, caPkzipClassic, 1, u"n"},
      {"AES 256 with deflate", 3, 3, 0, 51, Aes256Deflate, 3, 3, 0, false, 8, caAES_256, 1, u"n"},
      {"AES block ignored from version 0x4114", 3, 3, 0, 0x4114, Aes256Deflate, 3, 3, 0, false, 99,
       caPkzipClassic, 1, u"n"},
      {"AES block shorter than 7 bytes is ignored", 3, 3, 0, 51,
       ExtraBlock(AESExtraID, Le16(2) + "AE" + std::string(1, '\3')), 3, 3, 0, false, 99, caPkzipClassic, 1, u"n"},
      {"AES strength 9 keeps classic, method still taken", 3, 3, 0, 51,
       ExtraBlock(AESExtraID, Le16(2) + "AE" + std::string(1, '\x09') + Le16(0)), 3, 3, 0, false, 0,
       caPkzipClassic, 1, u"n"},
      {"Unicode name block replaces the name", 3, 3, 0, 20, Nucx, 3, 3, 0, false, 99, caPkzipClassic, 1,
       u"\u0416\u044F"},
      {"Unicode name block with a wrong signature", 3, 3, 0, 20,
       ExtraBlock(UnicodeNameExtraID, "NUCY" + Le32(1) + Le16(0x416)), 3, 3, 0, false, 99, caPkzipClassic, 1, u"n"},
      {"Unicode name block of length 0", 3, 3, 0, 20, ExtraBlock(UnicodeNameExtraID, "NUCX" + Le32(0)), 3, 3, 0,
       false, 99, caPkzipClassic, 1, u""},
      {"unknown blocks kept in order, trailing 3 bytes skipped", 3, 3, 0, 20,
       ExtraBlock(0x5455, "\1abcd") + ExtraBlock(0x7875, "") + "xyz", 3, 3, 0, false, 99, caPkzipClassic, 2, u"n"},
      {"block longer than the field is cut to it", 3, 3, 0, 20, Le16(0x6666) + Le16(100) + "ab", 3, 3, 0, false,
       99, caPkzipClassic, 1, u"n"},
  };
  // Bytes too few for a 4-byte block header, like the trailing "xyz", are skipped. A block running
  // past the field keeps only the bytes present, and a name block with another signature leaves
  // the name alone.
  for (const TExtraCase& C : Cases) {
    TCraftZip Z;
    // Method 99 is the header's own value, so any other method afterwards can only come from an
    // AES block. "abc" gives the 3 data bytes the patched sizes are measured against.
    Z.Entries = {{.Name = "n", .Data = "abc", .CentralExtra = C.Extra, .ExtractVersion = C.ExtractVersion, .Method = 99}};
    std::string Bytes = Z.Build();
    // Within the central header, offset 20 is the compressed size, 24 the uncompressed size and 42
    // the local header offset.
    const size_t Dir = Bytes.find(std::string("PK\1\2", 4));
    Bytes.replace(Dir + 20, 4, Le32(C.CompSize));
    Bytes.replace(Dir + 24, 4, Le32(C.UnCompSize));
    Bytes.replace(Dir + 42, 4, Le32(C.RelOffset));
    auto L = Load(Bytes);
    ASSERT_EQ(L->Dir->CDir.Count(), 1) << C.What;
    // A copy of the loaded item, compared field by field.
    const TDirItem It = L->Dir->CDir.GetItem(0);
    EXPECT_EQ(It.CompressedSize(), C.Comp) << C.What;
    EXPECT_EQ(It.UncompressedSize(), C.Uncomp) << C.What;
    EXPECT_EQ(It.LocalHeaderOffset(), C.Offset) << C.What;
    EXPECT_EQ(It.bHugeFile, C.Huge) << C.What;
    EXPECT_EQ(It.CompressionMethod, C.Method) << C.What;
    EXPECT_EQ(It.AWEncryptionAlgorithm, C.Algorithm) << C.What;
    EXPECT_EQ(It.ExtraFields().size(), C.Blocks) << C.What;
    EXPECT_EQ(It.Name(), C.Name) << C.What;
  }
}

TEST(ParseExtraFields, BlockDataIsKept) {
  TCraftZip Z;
  // The first block has 5 data bytes. The second's header claims 100 bytes but only "ab" follows,
  // so it is kept with dataSize 2.
  Z.Entries = {{.Name = "n", .CentralExtra = ExtraBlock(0x5455, "\1abcd") + Le16(0x6666) + Le16(100) + "ab"}};
  auto L = Load(Z.Build());
  const TDirItem It = L->Dir->CDir.GetItem(0);
  ASSERT_EQ(It.ExtraFields().size(), 2u);
  EXPECT_EQ(It.ExtraFields()[0].headerID, 0x5455);
  // The data is kept as read, including the leading 0x01.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(It.ExtraFields()[0].pData), 5), "\1abcd");
  EXPECT_EQ(It.ExtraFields()[1].dataSize, 2);  // lowered to what the field holds
}

// Name bytes: UTF-8 when flagged or when they are UTF-8, else the OEM (or ANSI) page straight to
// text. (The table across producers and code pages is in entry_names_test.cpp.)
TEST(DecodeEntryName, Cases) {
  // The page pair is set if the platform allows it. The test runs only when ANSI 1252 and OEM 437
  // are both in effect, because the expected characters depend on them.
  ASSERT_TRUE(SetSystemCodePages(1252, 437) || AnsiCodePage() == 1252);
  if (AnsiCodePage() != 1252 || OemCodePage() != 437) GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  struct Case {
    const char* What;
    std::string Bytes;
    uint16_t Flags;
    bool Oem;
    AWString Name;
  };
  // The flag is ignored on bytes that are not valid UTF-8: "\xc3(" and the cut-off "a\xe2\x82" go
  // through the OEM page, or the ANSI page with OEMNames off, one character per byte.
  const Case Cases[] = {
      {"ASCII", "dir/file.txt", 0, true, u"dir/file.txt"},
      {"OEM 437 u-umlaut", "\x81" "ber", 0, true, u"\u00fcber"},
      {"OEM names off: ANSI", "\xfc" "ber", 0, false, u"\u00fcber"},
      {"UTF-8 flag: no OEM conversion", "\xc3\xbc" "ber", gpfUtf8, true, u"\u00fcber"},
      {"UTF-8 without the flag, OEM off", "\xc3\xbc" "ber", 0, false, u"\u00fcber"},
      {"UTF-8 without the flag, OEM on", "\xc3\xbc" "ber", 0, true, u"\u00fcber"},
      {"OEM box drawing is not sent through ANSI", "\xb0\xb1\xb2", 0, true, u"\u2591\u2592\u2593"},
      {"flagged but not UTF-8: the OEM page", "\xc3(", gpfUtf8, true, u"\u251c("},
      {"flagged but not UTF-8, OEM off: the ANSI page", "\xc3(", gpfUtf8, false, u"\u00c3("},
      {"cut-off UTF-8 sequence", "a\xe2\x82", gpfUtf8, true, u"a\u0393\u00e9"},
  };
  for (const Case& C : Cases) {
    TCraftZip Z;
    Z.Entries = {{.Name = C.Bytes, .Flags = C.Flags}};
    // Setup runs inside Load before the manager is built, so capturing C by reference is enough.
    auto L = Load(Z.Build(), [&](TTestDirHost& H) { H.OEMNames = C.Oem; });
    EXPECT_EQ(L->Dir->CDir.GetItem(0).Name(), C.Name) << C.What;
  }
}

TEST(RebuildDirectory, FromLocalHeaders) {
  TCraftZip Z;
  Z.Entries = {{.Name = "folder/", .ExternalAttr = 0x10},
               {.Name = "empty.txt"},
               {.Name = "streamed", .Data = "12345", .Crc = 0xCAFEBABE, .DataDescriptor = true},
               {.Name = "plain", .Data = "abc"}};
  std::string Bytes = Z.Build();
  // Cutting at the first central header drops the directory and the end record, leaving only local
  // headers and data. The 4-byte prefix then sits in front of the archive.
  Bytes.resize(Bytes.find(std::string("PK\1\2", 4)));  // no directory at all
  Bytes = "STUB" + Bytes;
  auto L = Load(Bytes);
  const TAWDirManager& D = *L->Dir;
  // Local headers carry no external attributes, yet the folder ending in "/" comes out 0x10 and
  // the zero-length "empty.txt" 0x20, so a size of zero does not make a folder.
  ASSERT_EQ(Names(D), (std::vector<AWString>{u"folder/", u"empty.txt", u"streamed", u"plain"}));
  EXPECT_EQ(D.CDir.GetItem(0).CentralDir.externalAttr, 0x10u);
  EXPECT_EQ(D.CDir.GetItem(1).CentralDir.externalAttr, 0x20u);  // an empty file, not a folder
  EXPECT_EQ(D.CDir.GetItem(2).CentralDir.externalAttr, 0x20u);
  // The streamed entry's local header holds zeros, so its CRC and size of 5 must come from the
  // descriptor after its data.
  EXPECT_EQ(D.CDir.GetItem(2).CentralDir.crc32, 0xCAFEBABEu);
  EXPECT_EQ(D.CDir.GetItem(2).CompressedSize(), 5);
  // Rebuilt offsets are stream positions: the folder's header is at 4, behind the prefix, while
  // StubSize stays 0 rather than 4.
  EXPECT_EQ(D.CDir.GetItem(0).LocalHeaderOffset(), 4);
  EXPECT_EQ(D.StubSize, 0);
  EXPECT_EQ(D.CentralDirOffset, static_cast<int64_t>(Bytes.size()));
}

// With or without an end record, a rebuilt directory reads names by the same rule.
TEST(RebuildDirectory, NamesFollowTheRuleOfTheDirectory) {
  if (!SetSystemCodePages(1252, 437) && (AnsiCodePage() != 1252 || OemCodePage() != 437))
    GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  TCraftZip Z;
  Z.Entries = {{.Name = "\x81", .Data = "a"}};
  std::string Whole = Z.Build();
  // There are two routes into the rebuild. Here there is no end record at all; below, an end
  // record claims two entries where only one exists.
  std::string NoDir = Whole.substr(0, Whole.find(std::string("PK\1\2", 4)));
  auto Plain = Load(NoDir);
  // Byte 0x81 without the UTF-8 flag must come out as "ü" by either route.
  EXPECT_EQ(Plain->Dir->CDir.GetItem(0).Name(), u"\u00fc");
  std::string Damaged = Whole;
  Damaged[Damaged.size() - 22 + 8] = 2;  // two entries claimed
  Damaged[Damaged.size() - 22 + 10] = 2;
  auto Rebuilt = Load(Damaged);
  EXPECT_EQ(Rebuilt->Dir->CDir.GetItem(0).Name(), u"\u00fc");
}

TEST(DirManager, HasCentralDirEnd) {
  struct Case {
    std::string Bytes;
    bool Corrupted;
    bool Result;
  };
  // A stream that is not a ZIP reports an end record only when the host allows corrupted archives.
  const Case Cases[] = {{ThreeEntries().Build(), false, true}, {"not a zip", false, false}, {"not a zip", true, true}};
  for (const Case& C : Cases) {
    auto M = StreamOf(C.Bytes);
    TTestDirHost H;
    H.OpenCorrupted = C.Corrupted;
    TAWDirManager D(M.get(), false, &H);
    EXPECT_EQ(D.HasCentralDirEnd(), C.Result);
  }
}

TEST(DirManager, IsEncryptedLooksAtTheFirstEntry) {
  TCraftZip Z;
  Z.Entries = {{.Name = "a", .Flags = gpfEncrypted}, {.Name = "b"}};
  // Only the first listed entry's flag decides: the same two entries give false once the encrypted
  // one is second.
  EXPECT_TRUE(Load(Z.Build())->Dir->IsEncrypted());
  std::swap(Z.Entries[0], Z.Entries[1]);
  EXPECT_FALSE(Load(Z.Build())->Dir->IsEncrypted());
}

}  // namespace
}  // namespace arkwell
