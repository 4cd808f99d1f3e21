// The entry data reader on unencrypted entries: peer-tool fixtures, chunking, the verdicts,
// unsupported methods, partial reads, the clamp at the directory, cancelling.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/entry_decoder.h"
#include "engine/codecs/inflate_stream.h"
#include "tests/reader/reader_support.h"
#include "tests/support/fixture_expect.h"
#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

std::string RandomBytes(size_t Count, uint32_t Seed) {
  std::mt19937 Gen(Seed);
  std::string S(Count, '\0');
  for (char& C : S) C = static_cast<char>(Gen());
  return S;
}

std::string Text(size_t Count) {
  std::string S;
  for (size_t I = 0; S.size() < Count; ++I) S += "line " + std::to_string(I) + " of some compressible text\n";
  S.resize(Count);
  return S;
}

TEST(ReaderFixtures, EveryPeerFixtureEntryReadsToItsListedSizeAndCrc) {
  const auto Listings = ListExpectations(ARKWELL_TEST_DATA);
  ASSERT_FALSE(Listings.empty());
  for (const std::string& Listing : Listings) {
    const TFixtureExpect X = LoadExpectations(Listing);
    SCOPED_TRACE(X.Archive);
    TReaderArchiver A;
    A.OpenFile(X.Archive);
    TAWDirArray& Dir = A.DirManager()->CDir;
    ASSERT_EQ(Dir.Count(), static_cast<int32_t>(X.Entries.size()));
    for (int32_t I = 0; I < Dir.Count(); ++I) {
      const TFixtureEntry& E = X.Entries[static_cast<size_t>(I)];
      if (E.Flags & 1) continue;  // the encrypted fixtures have their own tests
      std::string Out;
      ASSERT_EQ(A.Read(I, Out), 0) << E.Name;
      EXPECT_EQ(Out.size(), E.UncompSize) << E.Name;
      EXPECT_EQ(Crc32Of(Out), E.Crc) << E.Name;
    }
  }
}

// A 3 MiB incompressible entry crosses several 1 MiB input chunks both stored and deflated;
// a compressible one gives more than one output buffer per chunk.
TEST(ReaderChunks, EntriesSpanningSeveralChunksDecodeWhole) {
  const std::string Noise = RandomBytes(3 * DecodeChunkSize + 12345, 7);
  const std::string Prose = Text(5 * DecodeChunkSize + 3);
  TZipBuilder B;
  B.AddStored("noise.stored", Noise).AddDeflated("noise.deflated", Noise).AddDeflated("prose.deflated", Prose);
  B.AddStored("tail.txt", "the last entry");
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  ASSERT_GT(A.DirManager()->CDir.GetItemPtr(1)->CompressedSize(), static_cast<int64_t>(2 * DecodeChunkSize));
  EXPECT_TRUE(A.ReadOk(0) == Noise);
  EXPECT_TRUE(A.ReadOk(1) == Noise);
  EXPECT_TRUE(A.ReadOk(2) == Prose);
  EXPECT_EQ(A.ReadOk(3), "the last entry");
}

// Raw deflate data that ends exactly at the end of the first chunk: inflate runs out of input
// where the zlib trailer would be, which ends the entry without an error.
TEST(ReaderChunks, DeflateEndingExactlyAtTheChunkBorder) {
  // Stored deflate blocks make the size exact: 16 blocks of 5 header bytes plus the data.
  const std::string Data = RandomBytes(DecodeChunkSize - 16 * 5, 3);
  const std::string Raw = StoredBlocks(Data);
  ASSERT_EQ(Raw.size(), DecodeChunkSize);
  TZipEntry E;
  E.Name = "border.bin";
  E.Data = Data;
  E.Method = 8;
  E.Payload = Raw;
  TZipBuilder B;
  B.Add(E);
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  EXPECT_TRUE(A.ReadOk(0) == Data);
}

TEST(ReaderVerdicts, DamageAndUnsupportedMethodsFailAsDocumented) {
  const std::string Content = Text(200000);
  struct Case {
    const char* What;
    void (*Break)(TZipEntry&);
    int32_t Native;       // without ExtractCorruptedFiles
    const char* Message;  // the whole message
  };
  const Case Cases[] = {
      {"CRC altered in the directory", [](TZipEntry& E) { E.Central.Crc = 0x12345678; }, 8,
       "Arc: Invalid size or check sum of file or unsupported compression format: CRC mismatch - Native error: "
       "00008"},
      {"size altered in the directory", [](TZipEntry& E) { E.Central.UncompSize = 100; }, 8,
       "Arc: Invalid size or check sum of file or unsupported compression format: size mismatch: more than 100 "
       "bytes instead of 100 - Native error: 00008"},
      {"deflate data damaged", [](TZipEntry& E) { E.Payload = std::string(5000, '\xFF'); }, 8,
       "Arc: Invalid size or check sum of file or unsupported compression format: data error in deflate stream - "
       "Native error: 00008"},
      // Where it is not decoded, Deflate64 has a message of its own, and is refused without the
      // component's name. 0xFF opens a Deflate64 block of type 3 and a PPMd model with restore
      // method 15: neither exists.
      {"Deflate64", [](TZipEntry& E) { E.Central.Method = 9; E.Payload = std::string(5000, '\xFF'); },
       DecodesMethod(9) ? 8 : 55,
       DecodesMethod(9) ? "Arc: Invalid size or check sum of file or unsupported compression format: data error in "
                          "Deflate64 stream - Native error: 00008"
                        : "Deflate64 compression method is not supported - Native error: 00055"},
      {"PPMd", [](TZipEntry& E) { E.Central.Method = 98; E.Payload = std::string(5000, '\xFF'); }, 8,
       DecodesMethod(98) ? "Arc: Invalid size or check sum of file or unsupported compression format: data error in "
                           "PPMd stream - Native error: 00008"
                         : "Arc: Invalid size or check sum of file or unsupported compression format: method 98 "
                           "(PPMd) is not supported by this stub - Native error: 00008"},
      {"unknown method", [](TZipEntry& E) { E.Central.Method = 200; }, 8,
       "Arc: Invalid size or check sum of file or unsupported compression format: method 200 is not supported by "
       "this stub - "
       "Native error: 00008"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TZipBuilder B;
    B.AddDeflated("file.txt", Content);
    C.Break(B.Entries()[0]);
    TReaderArchiver A;
    A.SetName(u"Arc");
    A.OpenBytes(B.Build());
    TMemoryStream Dest;
    try {
      A.ReadEntryData(0, Dest);
      ADD_FAILURE() << "no exception";
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, C.Native);
      EXPECT_EQ(Utf16ToUtf8(E.Message()), C.Message);
    }
    if (C.Native == 55) continue;
    A.SetExtractCorruptedFiles(true);
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), 0);
  }
}

TEST(ReaderVerdicts, CorruptedOutputIsKeptWhenAskedFor) {
  const std::string Content = Text(300000);
  TZipBuilder B;
  B.AddDeflated("file.txt", Content);
  B.Entries()[0].Central.Crc = 1;
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  A.SetExtractCorruptedFiles(true);
  EXPECT_TRUE(A.ReadOk(0) == Content);
}

TEST(ReaderVerdicts, IndexAndStateChecks) {
  TReaderArchiver A;
  TMemoryStream Dest;
  try {
    A.ReadEntryData(0, Dest);
    ADD_FAILURE();
  } catch (const EAWException& E) {
    EXPECT_EQ(E.NativeError, 13);
  }
  TZipBuilder B;
  B.AddStored("a", "x");
  A.OpenBytes(B.Build());
  std::string Out;
  EXPECT_EQ(A.Read(-1, Out), 16);
  EXPECT_EQ(A.Read(1, Out), 16);
}

// Layouts the reader takes from the directory alone.
TEST(ReaderLayouts, DirectoryDecidesSizesAndLocalHeadersOnlyTheirLengths) {
  const std::string Content = Text(70000);
  struct Case {
    const char* What;
    void (*Shape)(TZipEntry&);
  };
  const Case Cases[] = {
      {"data descriptor, local sizes zero", [](TZipEntry& E) { E.Flags = 8; }},
      {"local name longer than the central one", [](TZipEntry& E) { E.LocalName = "a/much/longer/local/name.txt"; }},
      {"local extra field only", [](TZipEntry& E) { E.LocalExtra = ExtraBlock(0x5455, std::string(9, 'x')); }},
      {"wrong local signature", [](TZipEntry&) {}},
      {"Zip64 sizes in the directory", [](TZipEntry& E) { E.Zip64Central = true; }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    TZipBuilder B;
    B.AddDeflated("file.txt", Content);
    C.Shape(B.Entries()[0]);
    std::string Bytes = B.Build();
    if (std::string(C.What) == "wrong local signature") Bytes[0] = 'Q';
    TReaderArchiver A;
    A.OpenBytes(Bytes);
    EXPECT_TRUE(A.ReadOk(0) == Content);
  }
}

TEST(ReaderLayouts, EmptyStoredEntrySucceeds) {
  TZipBuilder B;
  B.AddStored("empty", "");
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  EXPECT_EQ(A.ReadOk(0), "");
}

// A compressed size that runs into the directory is cut at the directory's start.
TEST(ReaderLayouts, CompressedSizeIsClampedAtTheDirectory) {
  TZipBuilder B;
  B.AddStored("first", "first entry");
  B.AddStored("last", "the last entry's data");
  B.Entries()[1].Central.CompSize = 21 + 500;
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  EXPECT_EQ(A.ReadOk(1), "the last entry's data");
}

// An entry that starts on an earlier volume than the one holding the directory.
TEST(ReaderLayouts, EntryOnAnotherVolumeIsRefused) {
  TZipBuilder B;
  B.AddStored("a", "data");
  B.Options().End.DiskNumber = 1;
  B.Options().End.StartDiskNumber = 1;
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  std::string Out;
  EXPECT_EQ(A.Read(0, Out), 45);
}

// A stream that stops giving bytes partway (a failing disk): the read fails at once.
TEST(ReaderLayouts, ShortReadFailsTheEntry) {
  const std::string Content = RandomBytes(100000, 9);
  TZipBuilder B;
  B.AddStored("file.bin", Content);
  const std::string Bytes = B.Build();
  TShortStream S;
  S.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  S.SetPosition(0);
  S.Limit = static_cast<int64_t>(Bytes.size());
  TReaderArchiver A;
  A.OpenArchive(S, false);
  S.Limit = 50000;
  std::string Out;
  EXPECT_EQ(A.Read(0, Out), 8);
  EXPECT_EQ(A.Message, CorruptMessage("the data ends early"));
  EXPECT_LT(Out.size(), Content.size());
}

// Count and StartPosition: the destination holds the chunk with StartPosition onward, and is
// positioned at StartPosition within it.
TEST(ReaderPartial, RangesReadOnlyWhatTheyNeed) {
  const std::string Prose = Text(3 * DecodeChunkSize);
  const std::string Noise = RandomBytes(3 * DecodeChunkSize, 11);
  TZipBuilder B;
  B.AddDeflated("prose", Prose).AddStored("noise", Noise);
  TReaderArchiver A;
  A.OpenBytes(B.Build());
  struct Case {
    int32_t Index;
    int64_t Start;
    int32_t Count;
  };
  const Case Cases[] = {
      {0, 0, 10}, {0, 5, 100}, {0, 1500000, 4000}, {0, static_cast<int64_t>(DecodeChunkSize) - 2, 10},
      {1, 0, 10}, {1, 2500000, 65536}, {1, static_cast<int64_t>(DecodeChunkSize) - 2, 10},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Index << " " << C.Start << " " << C.Count);
    const std::string& Whole = C.Index == 0 ? Prose : Noise;
    TMemoryStream Dest;
    A.ReadEntryData(C.Index, Dest, C.Count, C.Start);
    const int64_t At = C.Start > 0 ? Dest.Position() : 0;
    ASSERT_GE(Dest.Size() - At, C.Count);
    std::string Got(static_cast<size_t>(C.Count), '\0');
    Dest.SetPosition(At);
    Dest.ReadBuffer(Got.data(), C.Count);
    EXPECT_TRUE(Got == Whole.substr(static_cast<size_t>(C.Start), static_cast<size_t>(C.Count)));
    // The stored entry spans three chunks: those before StartPosition's are given up and
    // those after the range are never read. (The prose deflates into a single chunk.)
    if (C.Index == 1) {
      EXPECT_LE(Dest.Size(), static_cast<int64_t>(2 * DecodeChunkSize));
    }
  }
}

TEST(ReaderProgress, CancellingStopsWithoutAnError) {
  const std::string Prose = Text(4 * DecodeChunkSize);
  for (bool Deflated : {true, false}) {
    SCOPED_TRACE(Deflated);
    TZipBuilder B;
    if (Deflated)
      B.AddDeflated("prose", Prose);
    else
      B.AddStored("prose", Prose);
    TReaderArchiver A;
    A.OpenBytes(B.Build());
    A.Context().FProgressEnabled = true;
    A.Context().FProcessedFileCount = 1;
    std::vector<double> Seen;
    A.OnFileProgress = [&](TAWBaseArchiver&, const AWString& Name, double Progress, TAWProcessOperation,
                           TAWProgressPhase Phase, bool& Cancel) {
      EXPECT_EQ(Name, u"prose");
      EXPECT_EQ(Phase, ppProcess);
      Seen.push_back(Progress);
      Cancel = Progress > 40;
    };
    std::string Out;
    EXPECT_EQ(A.Read(0, Out), 0);
    EXPECT_TRUE(A.Context().FProgressCancel);
    ASSERT_FALSE(Seen.empty());
    EXPECT_GT(Seen.back(), 40);
    EXPECT_GT(Out.size(), 0u);
    EXPECT_LT(Out.size(), Prose.size());
    EXPECT_TRUE(Out == Prose.substr(0, Out.size()));
  }
}

}  // namespace
}  // namespace arkwell::test
