// Record layouts: every field at its byte offset, readers and writers mirror each other, and
// the Unicode name block's accept/reject rules.
#include <gtest/gtest.h>

#include "engine/container/unicode_extended_info.h"
#include "engine/container/zip_records.h"

namespace arkwell {
namespace {

// Each byte is i*7+1 modulo 256. Because 7 and 256 share no factor, the bytes stay distinct while
// N is at most 256. A field read from the wrong offset or in the wrong byte order therefore gets a
// different value.
std::vector<uint8_t> Seq(size_t N) {
  std::vector<uint8_t> B(N);
  for (size_t i = 0; i < N; ++i) B[i] = static_cast<uint8_t>(i * 7 + 1);
  return B;
}

// Reading bytes 1,8,15,... and writing the record back must give the same bytes, and a few
// fields are checked at their documented offsets.
TEST(ZipRecords, RoundTripEveryRecord) {
  {
    auto B = Seq(LocalFileHeaderSize);
    TByteReader R(B.data(), B.size());
    TAWLocalFileHeader H = ReadLocalFileHeader(R);
    // Nothing remaining shows the reader consumed exactly one header's worth of bytes.
    EXPECT_EQ(R.Remaining(), 0u);
    // Fields are little-endian. Bytes 8 and 9 hold 57 and 64, so compMethod must be 57 + 64*256 =
    // 16441.
    EXPECT_EQ(H.compMethod, B[8] | (B[9] << 8));
    EXPECT_EQ(H.extraLength, B[28] | (B[29] << 8));
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteLocalFileHeader(W, H);
    EXPECT_EQ(Out, B);
  }
  {
    auto B = Seq(CentralDirSize);
    TByteReader R(B.data(), B.size());
    TAWZipCentralDir H = ReadCentralDir(R);
    // The 4-byte local header offset sits at bytes 42 to 45, assembled low byte first.
    EXPECT_EQ(H.relOffsetLH, static_cast<uint32_t>(B[42] | (B[43] << 8) | (B[44] << 16) | (B[45] << 24)));
    EXPECT_EQ(H.commentLength, B[32] | (B[33] << 8));
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteCentralDir(W, H);
    EXPECT_EQ(Out, B);
  }
  {
    auto B = Seq(CentralDirEndSize);
    TByteReader R(B.data(), B.size());
    TAWZipCentralDirEnd H = ReadCentralDirEnd(R);
    EXPECT_EQ(H.entriesCentralDir, B[10] | (B[11] << 8));
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteCentralDirEnd(W, H);
    EXPECT_EQ(Out, B);
  }
  {
    auto B = Seq(Zip64CentralDirEndSize);
    TByteReader R(B.data(), B.size());
    TAWZip64CentralDirEnd H = ReadZip64CentralDirEnd(R);
    // Only the low byte of the 64-bit offset is compared, against the first byte of its field at
    // offset 48.
    EXPECT_EQ(static_cast<uint8_t>(H.offsetStartDir), B[48]);
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteZip64CentralDirEnd(W, H);
    EXPECT_EQ(Out, B);
  }
  {
    auto B = Seq(Zip64CentralDirEndLocatorSize);
    TByteReader R(B.data(), B.size());
    TAWZip64CentralDirEndLocator H = ReadZip64CentralDirEndLocator(R);
    // Only the low byte of the disk count is checked, at offset 16.
    EXPECT_EQ(H.totalNumberOfDisks & 0xFF, B[16]);
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteZip64CentralDirEndLocator(W, H);
    EXPECT_EQ(Out, B);
  }
  {
    // The data descriptor gets no field check, only the byte-for-byte round trip.
    auto B = Seq(DataDescriptorSize);
    TByteReader R(B.data(), B.size());
    TAWDataDescriptor H = ReadDataDescriptor(R);
    std::vector<uint8_t> Out;
    TByteWriter W(Out);
    WriteDataDescriptor(W, H);
    EXPECT_EQ(Out, B);
  }
}

TEST(ZipRecords, ReadingPastTheEndIsAReadError) {
  // One byte short of a central record: the reader must throw EReadError instead of reading past
  // the buffer.
  auto B = Seq(CentralDirSize - 1);
  TByteReader R(B.data(), B.size());
  EXPECT_THROW(ReadCentralDir(R), EReadError);
}

TEST(UnicodeExtendedInfo, LoadCases) {
  struct Case {
    const char* What;
    std::vector<uint8_t> Data;
    bool Ok;
    AWString Name;  // FName afterwards (starts as "old")
  };
  // Each block is the signature, a 4-byte little-endian count of UTF-16 units, then two bytes per
  // unit. "length beyond data" claims 3 units (6 bytes) but carries only 2 bytes. Every refused
  // case must leave FName at "old".
  const std::vector<Case> Cases = {
      {"two characters", {'N', 'U', 'C', 'X', 2, 0, 0, 0, 0x41, 0, 0x16, 0x04}, true, u"A\u0416"},
      {"length zero", {'N', 'U', 'C', 'X', 0, 0, 0, 0}, true, u""},
      {"wrong signature", {'N', 'U', 'C', 'Y', 1, 0, 0, 0, 0x41, 0}, false, u"old"},
      {"length beyond data", {'N', 'U', 'C', 'X', 3, 0, 0, 0, 0x41, 0}, false, u"old"},
      {"huge length", {'N', 'U', 'C', 'X', 0xFF, 0xFF, 0xFF, 0xFF}, false, u"old"},
      {"no length", {'N', 'U', 'C', 'X'}, false, u"old"},
      {"empty", {}, false, u"old"},
  };
  for (const Case& C : Cases) {
    TUnicodeExtendedInfo Info;
    Info.FName = u"old";
    EXPECT_EQ(Info.Load(C.Data.data(), static_cast<int32_t>(C.Data.size())), C.Ok) << C.What;
    EXPECT_EQ(Info.FName, C.Name) << C.What;
  }
}

TEST(UnicodeExtendedInfo, SaveThenLoad) {
  TUnicodeExtendedInfo Out;
  Out.FName = u"d\u00e9j\u00e0/\U0001F600.txt";
  TMemoryStream M;
  Out.SaveToStream(M);
  // 8 header bytes plus 2 per UTF-16 unit. The emoji is a surrogate pair, so the 11 units give 30
  // bytes.
  ASSERT_EQ(M.Size(), 8 + 2 * static_cast<int64_t>(Out.FName.size()));
  TUnicodeExtendedInfo In;
  ASSERT_TRUE(In.Load(M.Memory(), static_cast<int32_t>(M.Size())));
  EXPECT_EQ(In.FName, Out.FName);
  // Loading also records the signature it matched.
  EXPECT_EQ(In.FAdditionalSignature, UnicodeNameSignature);
}

}  // namespace
}  // namespace arkwell
