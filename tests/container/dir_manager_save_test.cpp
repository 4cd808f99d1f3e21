// Writing directories: in-place rewrite and append, the end records and Zip64 records,
// name encoding, the regenerated Zip64 block, and ApplyStubOffset.
#include <gtest/gtest.h>

#include "crafted_zip.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/codepage.h"
#include "test_host.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

using test::ExtraBlock;
using test::Le16;
using test::Le32;
using test::Le64;
using test::TCraftZip;
using test::TTestDirHost;

std::string Bytes(TMemoryStream& M) { return std::string(reinterpret_cast<const char*>(M.Memory()), static_cast<size_t>(M.Size())); }

void Put(TMemoryStream& M, const std::string& B) {
  M.SetSize(0);
  M.SetPosition(0);
  if (!B.empty()) M.WriteBuffer(B.data(), static_cast<int64_t>(B.size()));
}

TCraftZip Sample() {
  TCraftZip Z;
  Z.Entries = {{.Name = "dir/", .ExternalAttr = 0x10},
               {.Name = "dir/a.txt", .Data = "hello", .CentralExtra = ExtraBlock(0x5455, "\1abcd"), .Comment = "c1"},
               {.Name = "b.bin", .Data = "xyz"}};
  Z.Comment = "zip comment";
  return Z;
}

struct TEntryView {
  AWString Name;
  int64_t Offset, Size;
  uint16_t Flags;
  std::string Comment;
  size_t Blocks;
  bool operator==(const TEntryView&) const = default;
};

std::vector<TEntryView> View(const TAWDirManager& D) {
  std::vector<TEntryView> V;
  for (int32_t i = 0; i < D.CDir.Count(); ++i) {
    TDirItem It = D.CDir.GetItem(i);
    V.push_back({AWString(It.Name()), It.LocalHeaderOffset(), It.CompressedSize(), It.CentralDir.genPurposeFlag, std::string(It.Comment()),
                 It.ExtraFields().size()});
  }
  return V;
}

// Load, rewrite in place, load again: entries, offsets, comment and stub stay; the stream
// is byte-for-byte the original when nothing changed.
TEST(SaveDir, InPlaceRewriteKeepsTheArchive) {
  for (bool Stub : {false, true}) {
    TCraftZip Z = Sample();
    if (Stub) Z.Stub = std::string(512, 'S');
    const std::string Original = Z.Build();
    TMemoryStream M;
    Put(M, Original);
    TTestDirHost H;
    TAWDirManager D(&M, false, &H);
    D.LoadDir();
    const auto Before = View(D);
    D.SaveDir(false, nullptr);
    EXPECT_EQ(Bytes(M), Original) << Stub;
    EXPECT_EQ(M.Position(), M.Size());
    TAWDirManager Again(&M, false, &H);
    Again.LoadDir();
    EXPECT_EQ(View(Again), Before);
    EXPECT_EQ(Again.ArchiveComment, "zip comment");
    EXPECT_EQ(Again.StubSize, Stub ? 512 : 0);
  }
}

// The builder's case: stub + archive with archive-relative offsets; after loading (which
// moves the offsets) and SaveDir, the file stores absolute offsets and loads the same.
TEST(SaveDir, StubbedArchiveGetsAbsoluteOffsets) {
  TCraftZip Z = Sample();
  Z.Stub = std::string(1000, 'S');
  Z.OffsetsCountStub = false;
  TMemoryStream M;
  Put(M, Z.Build());
  TTestDirHost H;
  TAWDirManager D(&M, false, &H);
  D.LoadDir();
  const auto Loaded = View(D);
  D.SaveDir(false, nullptr);
  TCraftZip Absolute = Sample();
  Absolute.Stub = Z.Stub;
  EXPECT_EQ(Bytes(M), Absolute.Build());
  TAWDirManager Again(&M, false, &H);
  Again.LoadDir();
  EXPECT_EQ(View(Again), Loaded);
  EXPECT_EQ(Again.StubSize, 1000);
}

TEST(SaveDir, EmptyDirectoryAfterAStub) {
  TMemoryStream M;
  Put(M, std::string(300, 'S'));
  TAWDirManager D(&M, false, nullptr);
  D.ArchiveComment = "note";
  D.SaveDir(true, nullptr);
  const std::string Out = Bytes(M);
  EXPECT_EQ(Out.substr(300), Le32(CentralDirEndSignature) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0) +
                                 Le32(300) + Le16(4) + "note");
  EXPECT_EQ(D.CentralDirOffset, 300);
}

// No findable end record: the directory is appended instead of failing.
TEST(SaveDir, InPlaceWithoutEndRecordAppends) {
  TMemoryStream M;
  Put(M, "just some bytes");
  TAWDirManager D(&M, false, nullptr);
  D.SaveDir(false, nullptr);
  EXPECT_EQ(Bytes(M).substr(0, 15), "just some bytes");
  EXPECT_EQ(M.Size(), 15 + 22);
}

TEST(SaveDir, Zip64RecordsFor65535Entries) {
  TMemoryStream M;
  TAWDirManager D(&M, false, nullptr);
  D.CDir.SetCount(65535);
  for (int32_t i = 0; i < 65535; ++i) {
    AWString N = u"f";
    for (int32_t v = i; v > 0; v /= 10) N += static_cast<char16_t>(u'0' + v % 10);
    D.CDir.SetItemName(i, N);
  }
  D.SaveDir(true, nullptr);
  const std::string Out = Bytes(M);
  const size_t End = Out.size() - 22;
  EXPECT_EQ(Out.substr(End + 8, 4), Le16(0xFFFF) + Le16(0xFFFF));
  EXPECT_EQ(Out.substr(End - 20, 4), Le32(Zip64CentralDirEndLocatorSignature));
  EXPECT_EQ(Out.substr(End - 20 + 8, 8), Le64(End - 20 - 56));
  EXPECT_EQ(Out.substr(End - 76, 4), Le32(Zip64CentralDirEndSignature));
  EXPECT_EQ(Out.substr(End - 76 + 32, 8), Le64(65535));
  TAWDirManager Again(&M, false, nullptr);
  Again.LoadDir();
  EXPECT_EQ(Again.CDir.Count(), 65535);
  EXPECT_TRUE(Again.Zip64());
  // Rewriting in place finds the old directory behind the Zip64 records and replaces it.
  Again.SaveDir(false, nullptr);
  EXPECT_EQ(Bytes(M), Out);
}

// A Zip64 archive behind a stub whose records count from the archive: after load and
// SaveDir the Zip64 record and locator hold file positions.
TEST(SaveDir, Zip64BehindAStub) {
  TCraftZip Z = Sample();
  Z.Zip64 = true;
  Z.Stub = std::string(400, 'S');
  Z.OffsetsCountStub = false;
  Z.Zip64LocatorCountsStub = false;
  TMemoryStream M;
  Put(M, Z.Build());
  TAWDirManager D(&M, false, nullptr);
  D.LoadDir();
  const auto Loaded = View(D);
  D.SaveDir(false, nullptr);
  const std::string Out = Bytes(M);
  TCraftZip Expected = Sample();
  Expected.Stub = Z.Stub;
  // Three entries do not need Zip64 records; the rewritten file is the plain absolute form.
  EXPECT_EQ(Out, Expected.Build());
  TAWDirManager Again(&M, false, nullptr);
  Again.LoadDir();
  EXPECT_EQ(View(Again), Loaded);
}

// A locator whose Zip64 end record is gone: where the old directory starts cannot be told, so
// the new one is appended and nothing before the old end record is cut.
TEST(SaveDir, UnlocatableOldDirectoryIsNotCut) {
  TCraftZip Z = Sample();
  Z.Zip64 = true;
  TMemoryStream M;
  Put(M, Z.Build());
  TAWDirManager D(&M, false, nullptr);
  D.LoadDir();
  std::string Broken = Bytes(M);
  const size_t RecordAt = Broken.find(std::string("PK\6\6", 4));
  ASSERT_NE(RecordAt, std::string::npos);
  Broken[RecordAt] = 'X';
  Put(M, Broken);
  D.SaveDir(false, nullptr);
  const std::string Out = Bytes(M);
  EXPECT_EQ(Out.substr(0, Broken.size()), Broken);
  TAWDirManager Again(&M, false, nullptr);
  Again.LoadDir();
  EXPECT_EQ(View(Again), View(D));
}

TEST(SaveDir, ExtraFieldRegeneration) {
  struct Case {
    const char* What;
    uint32_t Comp, Uncomp, Offset;
    std::string Extra;
    std::string Written;
  };
  const std::string Ut = ExtraBlock(0x5455, "\1abcd");
  const Case Cases[] = {
      {"unneeded Zip64 block is dropped, others stay in order", 3, 3, 0,
       ExtraBlock(0x1111, "x") + ExtraBlock(1, Le64(3)) + Ut, ExtraBlock(0x1111, "x") + Ut},
      {"Zip64 block rebuilt first from the values", 0xFFFFFFFF, 3, 0xFFFFFFFF,
       Ut + ExtraBlock(1, Le64(0x100000000) + Le64(7)), ExtraBlock(1, Le64(0x100000000) + Le64(7)) + Ut},
  };
  for (const Case& C : Cases) {
    TCraftZip Z;
    Z.Entries = {{.Name = "n", .Data = "abc", .CentralExtra = C.Extra}};
    std::string In = Z.Build();
    const size_t Dir = In.find(std::string("PK\1\2", 4));
    In.replace(Dir + 20, 4, Le32(C.Comp));
    In.replace(Dir + 24, 4, Le32(C.Uncomp));
    In.replace(Dir + 42, 4, Le32(C.Offset));
    TMemoryStream M;
    Put(M, In);
    TAWDirManager D(&M, false, nullptr);
    D.LoadDir();
    D.SaveDir(false, nullptr);
    const std::string Out = Bytes(M);
    const size_t NewDir = Out.find(std::string("PK\1\2", 4));
    ASSERT_NE(NewDir, std::string::npos) << C.What;
    EXPECT_EQ(Out.substr(NewDir + 30, 2), Le16(static_cast<uint16_t>(C.Written.size()))) << C.What;
    EXPECT_EQ(Out.substr(NewDir + 46 + 1, C.Written.size()), C.Written) << C.What;
  }
}

// Names: the names' code page (OEM, or ANSI with OEM names off) when its bytes read back as the
// same name, otherwise UTF-8 with flag bit 11; a name already flagged UTF-8 is written as UTF-8.
TEST(EncodeEntryName, WrittenBytesAndFlag) {
  if (!SetSystemCodePages(1252, 437) && (AnsiCodePage() != 1252 || OemCodePage() != 437))
    GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  struct Case {
    const char* What;
    AWString Name;
    uint16_t FlagsBefore;
    bool Oem;
    std::string Bytes;
    bool Utf8;
  };
  const std::string Long(300, 'a');
  const Case Cases[] = {
      {"ASCII", u"dir/a.txt", 0, true, "dir/a.txt", false},
      {"ANSI name with OEM names on", u"\u00fcber", 0, true, "\x81" "ber", false},
      {"ANSI name with OEM names off", u"\u00fcber", 0, false, "\xfc" "ber", false},
      {"outside ANSI: UTF-8", u"\u0416.txt", 0, true, "\xd0\x96.txt", true},
      {"OEM box drawing stays in the OEM page", u"\u2591\u00c7", 0, true, "\xb0\x80", false},
      {"OEM bytes that would read as UTF-8: UTF-8", u"\u251c\u00ba", 0, true, "\xe2\x94\x9c\xc2\xba", true},
      {"already flagged: UTF-8", u"\u00fcber", gpfUtf8, true, "\xc3\xbc" "ber", true},
      {"long UTF-8 names are kept whole", u"\u0416" + AWString(Long.begin(), Long.end()), 0, true,
       "\xd0\x96" + Long, true},
  };
  for (const Case& C : Cases) {
    TMemoryStream M;
    TTestDirHost H;
    H.OEMNames = C.Oem;
    TAWDirManager D(&M, false, &H);
    D.CDir.SetCount(1);
    D.CDir.SetItemName(0, C.Name);
    D.CDir.GetItemPtr(0)->CentralDir.genPurposeFlag = C.FlagsBefore;
    D.SaveDir(true, nullptr);
    const std::string Out = Bytes(M);
    EXPECT_EQ(Out.substr(46, C.Bytes.size()), C.Bytes) << C.What;
    EXPECT_EQ(Out.substr(28, 2), Le16(static_cast<uint16_t>(C.Bytes.size()))) << C.What;
    EXPECT_EQ((D.CDir.GetItem(0).CentralDir.genPurposeFlag & gpfUtf8) != 0, C.Utf8) << C.What;
    TAWDirManager Again(&M, false, &H);
    Again.LoadDir();
    EXPECT_EQ(Again.CDir.GetItem(0).Name(), C.Name) << C.What;
  }
}

// A name that cannot be stored fails before the stream is touched.
TEST(SaveDir, OversizedNameLeavesTheStreamAlone) {
  const std::string Original = Sample().Build();
  TMemoryStream M;
  Put(M, Original);
  TAWDirManager D(&M, false, nullptr);
  D.LoadDir();
  D.CDir.SetItemName(2, AWString(70000, u'x'));
  EXPECT_THROW(D.SaveDir(false, nullptr), EWriteError);
  EXPECT_EQ(Bytes(M), Original);
}

TEST(ApplyStubOffset, Cases) {
  struct Case {
    const char* What;
    uint32_t Offset;
    uint32_t Attr;
    int64_t Zip64Offset;
    int64_t Stub;
    uint32_t FieldAfter;
    int64_t OffsetAfter;
  };
  const Case Cases[] = {
      {"file at 0", 0, 0x20, 0, 1000, 1000, 1000},
      {"folder at 0 moves too", 0, 0x10, 0, 1000, 1000, 1000},
      {"Zip64 offset moves", 0xFFFFFFFF, 0x20, 0x100000000, 1000, 0xFFFFFFFF, 0x100000000 + 1000},
      {"past 32 bits: into the Zip64 block", 0xFFFFFF00, 0x20, 0, 0x100, 0xFFFFFFFF, 0x100000000},
      {"just below the marker stays 32-bit", 0xFFFFFF00, 0x20, 0, 0xFE, 0xFFFFFFFE, 0xFFFFFFFE},
  };
  for (const Case& C : Cases) {
    TMemoryStream M;
    TAWDirManager D(&M, false, nullptr);
    D.CDir.SetCount(1);
    TDirItem& It = *D.CDir.GetItemPtr(0);
    It.CentralDir.relOffsetLH = C.Offset;
    It.CentralDir.externalAttr = C.Attr;
    It.MutableZip64ExtInfo().relOffsetLH = C.Zip64Offset;
    D.StubSize = C.Stub;
    D.ApplyStubOffset();
    EXPECT_EQ(It.CentralDir.relOffsetLH, C.FieldAfter) << C.What;
    EXPECT_EQ(It.LocalHeaderOffset(), C.OffsetAfter) << C.What;
  }
}

// The manager created for a new archive with a stub path copies the stub into the stream.
TEST(DirManager, CreateWritesTheStub) {
  TMemoryStream M;
  Put(M, "old contents");
  TTestDirHost H;
  H.StubFile = u"definitely-missing-stub-file.exe";
  EXPECT_THROW(TAWDirManager(&M, true, &H), EFOpenError);
  TTestDirHost NoStub;
  TAWDirManager D(&M, true, &NoStub);
  EXPECT_TRUE(NoStub.FirstVolumeMarked);
  EXPECT_EQ(D.StubSize, 0);

  // With a stub file: the stream becomes the stub, and the empty directory follows it.
  test::TTempDir Dir;
  const std::string StubBytes = "MZ" + std::string(998, '\x01');
  test::WriteFileBytes(Dir.File(u"stub.exe"), StubBytes);
  TTestDirHost WithStub;
  WithStub.StubFile = Dir.File(u"stub.exe");
  WithStub.Volume = 0;
  TAWDirManager New(&M, true, &WithStub);
  EXPECT_EQ(New.StubSize, 1000);
  EXPECT_EQ(Bytes(M), StubBytes);
  New.SaveDir(true, nullptr);
  TAWDirManager Again(&M, false, nullptr);
  Again.LoadDir();
  EXPECT_EQ(Again.CDir.Count(), 0);
  EXPECT_EQ(Again.StubSize, 1000);
  EXPECT_EQ(Again.CentralDirEnd.offsetStartDir, 1000u);
}

TEST(SaveDir, MultiVolumeIsRefused) {
  TMemoryStream M;
  TTestDirHost H;
  H.Spanning = smSplitting;
  TAWDirManager D(&M, false, &H);
  try {
    D.SaveDir(true, nullptr);
    FAIL() << "no exception";
  } catch (const EAWException& E) {
    EXPECT_EQ(E.NativeError, 45);
  }
  EXPECT_EQ(M.Size(), 0);
}

}  // namespace
}  // namespace arkwell
