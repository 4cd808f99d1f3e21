// Exact bytes of TZipBuilder output, and each knob landing in the field it claims to set.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/zip_writer.h"

namespace arkwell::test {
namespace {

// Checks TZipBuilder in two ways: whole archives are compared as hex strings against hand-built
// expected bytes, and single options are checked by reading, out of the built bytes, the
// little-endian field each one should change. The U16/U32/U64 readers and Hex serve both kinds of
// test. The readers go through std::string::at, so an offset past the end throws std::out_of_range
// instead of reading past the buffer. Each table case pairs a Setup, which changes one entry or
// option, with a Check that gets both the bytes and the builder's TZipLayout, whose offsets locate
// the central headers and end records. Layout is only read after Build, and TotalSize is asserted
// to match the output length before any Check runs.
uint16_t U16(const std::string& B, uint64_t At) {
  return static_cast<uint16_t>(static_cast<uint8_t>(B.at(At)) |
                               static_cast<uint8_t>(B.at(At + 1)) << 8);
}
// Two 16-bit reads with the low half first; for example, bytes 50 4b 03 04 give 0x04034B50.
uint32_t U32(const std::string& B, uint64_t At) {
  return U16(B, At) | static_cast<uint32_t>(U16(B, At + 2)) << 16;
}
uint64_t U64(const std::string& B, uint64_t At) {
  return U32(B, At) | static_cast<uint64_t>(U32(B, At + 4)) << 32;
}

// Lowercase, two digits per byte, high nibble first, so the expected strings read in file order:
// byte 0x1F becomes "1f".
std::string Hex(const std::string& Bytes) {
  static const char* Digits = "0123456789abcdef";
  std::string Out;
  for (unsigned char C : Bytes) {
    Out.push_back(Digits[C >> 4]);
    Out.push_back(Digits[C & 15]);
  }
  return Out;
}

// With no entries the output is only the 22-byte end record: its 4-byte signature and 18 zero
// bytes, which are the 36 zeros.
TEST(ZipWriterLayout, EmptyArchiveIsTheBare22ByteEndRecord) {
  TZipBuilder B;
  EXPECT_EQ(Hex(B.Build()), "504b0506" + std::string(36, '0'));
  // The comment goes after the record, and its length lands in the record's last two bytes: 16
  // zero bytes, then 0200 for length 2, then the two comment bytes.
  B.SetComment("hi");
  EXPECT_EQ(Hex(B.Build()), "504b0506" + std::string(32, '0') + "0200" + "6869");
}

TEST(ZipWriterLayout, OneStoredEntryByteForByte) {
  TZipBuilder B;
  B.AddStored("a.txt", "hello");
  const std::string Out = B.Build();
  // Positions follow from the sizes: the local header is 30 bytes plus the 5-byte name and 5 data
  // bytes, so the central header starts at 40; it is 46 bytes plus the name, 51 in all; so the end
  // record starts at 91 and the file is 113 bytes.
  const std::string Expected =
      // local header: sig, version 20, flags 0, method 0, time 12:00:00, date 2024-01-01,
      // CRC-32("hello"), sizes 5/5, name 5, extra 0; name; data
      "504b0304" "1400" "0000" "0000" "0060" "2158" "86a61036" "05000000" "05000000" "0500" "0000"
      "612e747874" "68656c6c6f"
      // central header: made by 20, needs 20, flags, method, time, date, CRC, sizes, name 5,
      // extra 0, comment 0, disk 0, internal 0, external 0x20, offset 0; name
      "504b0102" "1400" "1400" "0000" "0000" "0060" "2158" "86a61036" "05000000" "05000000"
      "0500" "0000" "0000" "0000" "0000" "20000000" "00000000" "612e747874"
      // end record: disks 0/0, 1/1 entries, directory 51 bytes at 40, no comment
      "504b0506" "0000" "0000" "0100" "0100" "33000000" "28000000" "0000";
  EXPECT_EQ(Hex(Out), Expected);
  const TZipLayout& L = B.Layout();
  EXPECT_EQ(L.LocalHeaderOffsets.at(0), 0u);
  EXPECT_EQ(L.CentralDirOffset, 40u);
  EXPECT_EQ(L.CentralDirSize, 51u);
  // EndRecordOffset is optional because the end record can be left out; here it is present.
  EXPECT_EQ(L.EndRecordOffset.value(), 91u);
  EXPECT_EQ(L.TotalSize, Out.size());
}

// Each block helper returns a 2-byte header ID, a 2-byte data length and the data, all
// little-endian.
TEST(ZipWriterLayout, ExtraBlockHelpers) {
  TZip64Values All;
  All.UncompSize = 0x1122334455667788ULL;
  All.CompSize = 2;
  All.RelOffsetLH = 3;
  All.DiskNumberStart = 4;
  // With all four Zip64 fields set, the length is 0x1c = 28: three 8-byte values plus the 4-byte
  // disk number, in the order uncompressed, compressed, offset, disk.
  EXPECT_EQ(Hex(Zip64Block(All)),
            "0100" "1c00" "8877665544332211" "0200000000000000" "0300000000000000" "04000000");
  TZip64Values OnlyOffset;
  OnlyOffset.RelOffsetLH = 0x10;
  // Fields left unset are skipped rather than written as zero, so only the offset remains and the
  // length is 8.
  EXPECT_EQ(Hex(Zip64Block(OnlyOffset)), "0100" "0800" "1000000000000000");
  TZip64Values Short = All;
  Short.TruncateTo = 12;
  // TruncateTo cuts the data to 12 bytes and the length field follows it: the full uncompressed
  // size plus the low 4 bytes of the compressed size.
  EXPECT_EQ(Hex(Zip64Block(Short)), "0100" "0c00" "8877665544332211" "02000000");

  // The data holds the first argument, a fixed 2-byte value, then the 1-byte second argument and
  // the 2-byte third one, so the length is 7.
  EXPECT_EQ(Hex(AesBlock(2, 3, 8)), "0199" "0700" "0200" "4145" "03" "0800");
  // The name is written as UTF-16LE after an 8-byte head whose second field is the count of UTF-16
  // units: é is one unit and the emoji is a surrogate pair, so 3 units, 6 bytes, 14 in all.
  EXPECT_EQ(Hex(UnicodeNameBlock(u"\u00e9\U0001F600")),
            "4e55" "0e00" "4e554358" "03000000" "e900" "3dd8" "00de");
  // The extra arguments replace the head's first field and the unit count.
  EXPECT_EQ(Hex(UnicodeNameBlock(u"a", 0x11223344, 7)),
            "4e55" "0a00" "44332211" "07000000" "6100");
  // Version 1, CRC-32 of the header name "a", then the UTF-8 name.
  EXPECT_EQ(Hex(UnicodePathBlock("a", "\xc3\xa9")), "7570" "0700" "01" "43beb7e8" "c3a9");
  // An explicit length is written as given even though only 2 data bytes follow, so a test can
  // build a block whose length field overruns its data.
  EXPECT_EQ(Hex(ExtraBlock(0xCAFE, "xy", 9)), "feca" "0900" "7879");
}

// Time packs as hour<<11 | minute<<5 | second/2, so 12:00:00 is 12*2048 = 0x6000 and 58 seconds
// are stored as 29.
TEST(ZipWriterLayout, DosDateTimePacking) {
  EXPECT_EQ(DosTimeOf(12, 0, 0), 0x6000);
  EXPECT_EQ(DosTimeOf(23, 59, 58), 23 * 2048 + 59 * 32 + 29);
  // Date packs as (year-1980)<<9 | month<<5 | day: 44<<9 = 0x5800, plus 0x20 for January and 1 for
  // the day, gives 0x5821; the year 1980 leaves only 0x21.
  EXPECT_EQ(DosDateOf(2024, 1, 1), 0x5821);
  EXPECT_EQ(DosDateOf(1980, 1, 1), 0x21);
}

// Each case changes one knob and checks the field it must land in.
struct TKnobCase {
  // Label shown through SCOPED_TRACE when a check fails.
  const char* Knob;
  // Changes one entry or option on a fresh builder before Build.
  void (*Setup)(TZipBuilder& B);
  // Receives the built bytes and the layout from that same build.
  void (*Check)(const std::string& Out, const TZipLayout& L);
};

// 1000 repeated bytes compress well, so the compressed size differs from the 1000-byte plain size
// and a swapped size field shows up.
void OneDeflated(TZipBuilder& B) {
  B.AddDeflated("d.txt", std::string(1000, 'z'));
}

// Local header fields read here: 6 flags, 8 method, 14 CRC, 18 compressed size, 22 uncompressed
// size, 26 name length, 28 extra length, 30 name. Central header fields: 4 made-by, 10 method, 16
// CRC, 20 and 24 sizes, 28/30/32 name, extra and comment lengths, 34 start disk, 36 internal and
// 38 external attributes, 42 local header offset, 46 name.
const TKnobCase KnobCases[] = {
    {"deflate: method 8, compressed size smaller, CRC of the plain data",
     [](TZipBuilder& B) { OneDeflated(B); },
     [](const std::string& O, const TZipLayout& L) {
       const uint64_t C = L.CentralHeaderOffsets.at(0);
       EXPECT_EQ(U16(O, 8), 8);
       EXPECT_EQ(U16(O, C + 10), 8);
       // The CRC covers the 1000 plain bytes, not the deflated ones.
       EXPECT_EQ(U32(O, C + 16), Crc32Of(std::string(1000, 'z')));
       EXPECT_LT(U32(O, C + 20), 1000u);
       EXPECT_EQ(U32(O, C + 24), 1000u);
       // No descriptor follows the data, so the directory starts right after the 30 header bytes,
       // the 5-byte name and the compressed data.
       EXPECT_EQ(L.CentralDirOffset, 30u + 5 + U32(O, C + 20));
     }},
    {"signed descriptor: local CRC/sizes zero, 16 bytes after the data",
     [](TZipBuilder& B) {
       OneDeflated(B);
       B.Entries()[0].Flags = 0x0008;
     },
     [](const std::string& O, const TZipLayout& L) {
       // Bit 3 moves the CRC and sizes out of the local header, so all three are zero there.
       EXPECT_EQ(U16(O, 6), 0x0008);
       EXPECT_EQ(U32(O, 14), 0u);
       EXPECT_EQ(U32(O, 18), 0u);
       EXPECT_EQ(U32(O, 22), 0u);
       // The central header still carries the real compressed size, which is used to locate the
       // descriptor after the data.
       const uint32_t Comp = U32(O, L.CentralHeaderOffsets.at(0) + 20);
       const uint64_t D = 30 + 5 + Comp;
       // Signed layout: signature, CRC, compressed size and uncompressed size, four 4-byte fields.
       EXPECT_EQ(U32(O, D), 0x08074B50u);
       EXPECT_EQ(U32(O, D + 4), Crc32Of(std::string(1000, 'z')));
       EXPECT_EQ(U32(O, D + 8), Comp);
       EXPECT_EQ(U32(O, D + 12), 1000u);
       EXPECT_EQ(L.CentralDirOffset, D + 16);
     }},
    {"unsigned descriptor: 12 bytes, no signature",
     [](TZipBuilder& B) {
       OneDeflated(B);
       B.Entries()[0].Flags = 0x0008;
       B.Entries()[0].Descriptor = TDescriptorKind::dkUnsigned;
     },
     [](const std::string& O, const TZipLayout& L) {
       // Without the signature the descriptor starts with the CRC and is 12 bytes long.
       const uint64_t D = 30 + 5 + U32(O, L.CentralHeaderOffsets.at(0) + 20);
       EXPECT_EQ(U32(O, D), Crc32Of(std::string(1000, 'z')));
       EXPECT_EQ(L.CentralDirOffset, D + 12);
     }},
    {"64-bit descriptor: 24 bytes with 8-byte sizes",
     [](TZipBuilder& B) {
       OneDeflated(B);
       B.Entries()[0].Flags = 0x0008;
       B.Entries()[0].Descriptor = TDescriptorKind::dkSigned64;
     },
     [](const std::string& O, const TZipLayout& L) {
       // Signature and CRC take 8 bytes, then come two 8-byte sizes, so the uncompressed size is
       // at D+16 and the block ends at D+24.
       const uint64_t D = 30 + 5 + U32(O, L.CentralHeaderOffsets.at(0) + 20);
       EXPECT_EQ(U32(O, D), 0x08074B50u);
       EXPECT_EQ(U64(O, D + 16), 1000u);
       EXPECT_EQ(L.CentralDirOffset, D + 24);
     }},
    {"flag bit 3 without a descriptor keeps the local values",
     [](TZipBuilder& B) {
       // Whether a descriptor is written depends on the Descriptor kind, not on the flag: with
       // dkNone the local header keeps its real values and the directory follows the 3 data bytes.
       B.AddStored("s", "abc");
       B.Entries()[0].Flags = 0x0008;
       B.Entries()[0].Descriptor = TDescriptorKind::dkNone;
     },
     [](const std::string& O, const TZipLayout& L) {
       EXPECT_EQ(U32(O, 22), 3u);
       EXPECT_EQ(L.CentralDirOffset, 30u + 1 + 3);
     }},
    {"Zip64 in both headers: markers and blocks, version 45",
     [](TZipBuilder& B) {
       B.AddStored("z", "12345");
       B.Entries()[0].Zip64Local = true;
       B.Entries()[0].Zip64Central = true;
     },
     [](const std::string& O, const TZipLayout& L) {
       // The version needed rises to 45 once a Zip64 block is present.
       EXPECT_EQ(U16(O, 4), 45);
       EXPECT_EQ(U32(O, 18), 0xFFFFFFFFu);
       EXPECT_EQ(U32(O, 22), 0xFFFFFFFFu);
       EXPECT_EQ(U16(O, 28), 20);  // ID, size, two 8-byte sizes
       // Inside the block, after the 1-byte name and the 4-byte head, the uncompressed size comes
       // first and the compressed size second.
       EXPECT_EQ(U64(O, 30 + 1 + 4), 5u);
       EXPECT_EQ(U64(O, 30 + 1 + 12), 5u);
       const uint64_t C = L.CentralHeaderOffsets.at(0);
       EXPECT_EQ(U32(O, C + 20), 0xFFFFFFFFu);
       EXPECT_EQ(U32(O, C + 24), 0xFFFFFFFFu);
       // The central header also marks the local header offset, so its block is 28 bytes: head,
       // two sizes and the offset.
       EXPECT_EQ(U32(O, C + 42), 0xFFFFFFFFu);
       EXPECT_EQ(U16(O, C + 30), 28);
       // The offset sits 4+16 bytes into the block, after both sizes; it is 0 for the only entry.
       EXPECT_EQ(U64(O, C + 46 + 1 + 4 + 16), 0u);  // local header offset
     }},
    {"header overrides win over computed values, local and central apart",
     [](TZipBuilder& B) {
       // Each override applies only to the header it belongs to; the other header keeps the
       // computed value.
       B.AddStored("o", "data");
       TZipEntry& E = B.Entries()[0];
       E.Local.Crc = 0xDEADBEEF;
       E.Central.CompSize = 0xFFFFFFFF;
       E.Central.RelOffsetLH = 1234;
       E.Central.DiskNumberStart = 0xFFFF;
       E.Central.Method = 99;
     },
     [](const std::string& O, const TZipLayout& L) {
       const uint64_t C = L.CentralHeaderOffsets.at(0);
       EXPECT_EQ(U32(O, 14), 0xDEADBEEFu);
       // The central CRC is still computed from the data, although the local one was overridden.
       EXPECT_EQ(U32(O, C + 16), Crc32Of("data"));
       EXPECT_EQ(U32(O, C + 20), 0xFFFFFFFFu);
       // The local compressed size stays at the real 4 while the central one is forced.
       EXPECT_EQ(U32(O, 18), 4u);
       EXPECT_EQ(U16(O, C + 34), 0xFFFF);
       EXPECT_EQ(U32(O, C + 42), 1234u);
       EXPECT_EQ(U16(O, C + 10), 99);
       // Method 99 reaches only the central header; the local header keeps 0, stored.
       EXPECT_EQ(U16(O, 8), 0);
     }},
    {"local name differs from the central name; extras and comment placed apart",
     [](TZipBuilder& B) {
       TZipEntry E;
       E.Name = "central";
       E.LocalName = "loc";
       E.LocalExtra = ExtraBlock(0x1234, "L");
       E.CentralExtra = ExtraBlock(0x5678, "CC");
       E.Comment = "note";
       E.VersionMadeBy = 0x0B14;
       E.ExternalAttr = 0x10;
       E.InternalAttr = 1;
       B.Add(E);
     },
     [](const std::string& O, const TZipLayout& L) {
       // Local side: the 3-byte LocalName, a 5-byte extra (4-byte head plus 1 data byte), and no
       // comment field; the extra's ID follows the name at 33.
       EXPECT_EQ(U16(O, 26), 3);
       EXPECT_EQ(U16(O, 28), 5);
       EXPECT_EQ(O.substr(30, 3), "loc");
       EXPECT_EQ(U16(O, 33), 0x1234);
       const uint64_t C = L.CentralHeaderOffsets.at(0);
       EXPECT_EQ(U16(O, C + 4), 0x0B14);
       // Central side uses Name: lengths 7, 6 (4-byte head plus 2) and 4, followed by name, extra
       // and comment in that order from 46.
       EXPECT_EQ(U16(O, C + 28), 7);
       EXPECT_EQ(U16(O, C + 30), 6);
       EXPECT_EQ(U16(O, C + 32), 4);
       EXPECT_EQ(U16(O, C + 36), 1);
       EXPECT_EQ(U32(O, C + 38), 0x10u);
       EXPECT_EQ(O.substr(C + 46, 7 + 6 + 4), "central" + ExtraBlock(0x5678, "CC") + "note");
     }},
    {"payload replaces the data bytes; CRC and size stay those of Data",
     [](TZipBuilder& B) {
       TZipEntry E;
       E.Name = "p";
       E.Data = "plain";
       // Payload replaces the stored bytes, while Data still supplies the CRC and the uncompressed
       // size; flag bit 0 is the encryption bit.
       E.Payload = std::string(17, '\x55');
       E.Flags = 0x0001;
       B.Add(E);
     },
     [](const std::string& O, const TZipLayout& L) {
       EXPECT_EQ(U16(O, 6), 1);
       EXPECT_EQ(U32(O, 14), Crc32Of("plain"));
       EXPECT_EQ(U32(O, 18), 17u);
       EXPECT_EQ(U32(O, 22), 5u);
       // The payload starts at 31, after the 30-byte header and the 1-byte name; the directory
       // follows its 17 bytes, at 48.
       EXPECT_EQ(O.substr(31, 17), std::string(17, '\x55'));
       EXPECT_EQ(L.CentralDirOffset, 31u + 17);
     }},
    {"stub prefix, offsets from the file start",
     [](TZipBuilder& B) {
       // The prefix bytes go before the first local header; without the second argument, the
       // offsets written into the archive count from the start of the file.
       B.AddStored("a", "1").AddStored("b", "2").SetPrefix(std::string(100, 'S'));
     },
     [](const std::string& O, const TZipLayout& L) {
       EXPECT_EQ(O.substr(0, 100), std::string(100, 'S'));
       EXPECT_EQ(L.LocalHeaderOffsets.at(0), 100u);
       // 132 = 100 + the first entry's 30-byte header, 1-byte name and 1 data byte.
       EXPECT_EQ(L.LocalHeaderOffsets.at(1), 132u);
       EXPECT_EQ(U32(O, L.CentralHeaderOffsets.at(1) + 42), 132u);
       EXPECT_EQ(U32(O, *L.EndRecordOffset + 16), L.CentralDirOffset);
     }},
    {"stub prefix, offsets from the archive start",
     [](TZipBuilder& B) {
       B.AddStored("a", "1").AddStored("b", "2").SetPrefix(std::string(100, 'S'), false);
     },
     [](const std::string& O, const TZipLayout& L) {
       EXPECT_EQ(L.LocalHeaderOffsets.at(1), 132u);
       // Layout still reports file positions, while the written offsets count from the archive
       // start: 132 - 100 = 32.
       EXPECT_EQ(U32(O, L.CentralHeaderOffsets.at(1) + 42), 32u);
       EXPECT_EQ(U32(O, *L.EndRecordOffset + 16), L.CentralDirOffset - 100);
     }},
    {"Zip64 end forced: record, locator, then the end record",
     [](TZipBuilder& B) {
       B.AddStored("a", "1");
       B.Options().Zip64End = TZip64EndMode::zeAlways;
       B.SetPrefix(std::string(10, 'S'));
     },
     [](const std::string& O, const TZipLayout& L) {
       // The Zip64 end record sits right after the central directory: signature, then an 8-byte
       // size of the rest (44, so 56 bytes in all), version at +12, total entry count at +32,
       // directory size at +40 and directory offset at +48.
       const uint64_t Z = L.Zip64EndOffset.value();
       EXPECT_EQ(Z, L.CentralDirOffset + L.CentralDirSize);
       EXPECT_EQ(U32(O, Z), 0x06064B50u);
       EXPECT_EQ(U64(O, Z + 4), 44u);
       EXPECT_EQ(U16(O, Z + 12), 45);
       EXPECT_EQ(U64(O, Z + 32), 1u);
       EXPECT_EQ(U64(O, Z + 40), L.CentralDirSize);
       EXPECT_EQ(U64(O, Z + 48), L.CentralDirOffset);
       // The locator follows at Z+56: signature, disk at +4, the record's offset at +8, total
       // disks at +16; it is 20 bytes long, and the ordinary end record comes next.
       const uint64_t Loc = L.LocatorOffset.value();
       EXPECT_EQ(Loc, Z + 56);
       EXPECT_EQ(U32(O, Loc), 0x07064B50u);
       EXPECT_EQ(U64(O, Loc + 8), Z);
       EXPECT_EQ(U32(O, Loc + 16), 1u);
       EXPECT_EQ(L.EndRecordOffset.value(), Loc + 20);
       EXPECT_EQ(U16(O, Loc + 20 + 10), 1);  // real count, no markers by default
     }},
    {"Zip64 locator counting from the archive start; end-record markers",
     [](TZipBuilder& B) {
       B.AddStored("a", "1");
       B.SetPrefix(std::string(10, 'S'));
       B.Options().Zip64End = TZip64EndMode::zeAlways;
       B.Options().LocatorCountsFromArchive = true;
       B.Options().Zip64EndMarkers = true;
     },
     [](const std::string& O, const TZipLayout& L) {
       // With the 10-byte prefix, the locator holds the record's file position minus 10.
       EXPECT_EQ(U64(O, *L.LocatorOffset + 8), *L.Zip64EndOffset - 10);
       const uint64_t E = *L.EndRecordOffset;
       // The markers replace the entry counts and the directory size and offset in the ordinary
       // end record, pointing readers to the Zip64 values.
       EXPECT_EQ(U16(O, E + 8), 0xFFFF);
       EXPECT_EQ(U16(O, E + 10), 0xFFFF);
       EXPECT_EQ(U32(O, E + 12), 0xFFFFFFFFu);
       EXPECT_EQ(U32(O, E + 16), 0xFFFFFFFFu);
     }},
    {"locator without its Zip64 end record",
     [](TZipBuilder& B) {
       B.AddStored("a", "1");
       B.Options().Zip64End = TZip64EndMode::zeAlways;
       B.Options().OmitZip64EndRecord = true;
     },
     [](const std::string& O, const TZipLayout& L) {
       // The locator moves into the record's place, right after the central directory.
       EXPECT_FALSE(L.Zip64EndOffset.has_value());
       EXPECT_EQ(*L.LocatorOffset, L.CentralDirOffset + L.CentralDirSize);
       EXPECT_EQ(U32(O, *L.LocatorOffset), 0x07064B50u);
     }},
    {"end record overrides and a trailer after the comment",
     [](TZipBuilder& B) {
       B.AddStored("a", "1");
       B.SetComment("c");
       // Each override lands in its end-record field as given, even where it disagrees with the
       // real layout, such as comment length 7 with a 1-byte comment.
       TEndRecordOverrides& R = B.Options().End;
       R.DiskNumber = 1;
       R.StartDiskNumber = 2;
       R.EntriesOnDisk = 3;
       R.EntriesCentralDir = 4;
       R.CentralDirSize = 5;
       R.OffsetStartDir = 6;
       R.CommentLength = 7;
       // The trailer is appended after the comment; here it is a second end record with every
       // field zero.
       B.Options().Trailer = EndRecordBytes(0, 0, 0, 0, 0, 0, 0);
     },
     [](const std::string& O, const TZipLayout& L) {
       const uint64_t E = *L.EndRecordOffset;
       EXPECT_EQ(Hex(O.substr(E, 22)), "504b0506" "0100" "0200" "0300" "0400" "05000000"
                                       "06000000" "0700");
       EXPECT_EQ(O.substr(E + 22, 1), "c");
       EXPECT_EQ(Hex(O.substr(E + 23)), "504b0506" + std::string(36, '0'));
     }},
    {"central directory omitted: end record still counts the entries",
     [](TZipBuilder& B) {
       B.AddStored("a", "1").AddStored("b", "2");
       B.Options().OmitCentralDir = true;
     },
     [](const std::string& O, const TZipLayout& L) {
       // With no central directory its size is 0, and the end record starts where the directory
       // would have been.
       EXPECT_EQ(L.CentralDirSize, 0u);
       EXPECT_EQ(*L.EndRecordOffset, L.CentralDirOffset);
       // The entry count at +10 is still the number of added entries, 2.
       EXPECT_EQ(U16(O, *L.EndRecordOffset + 10), 2);
       EXPECT_EQ(O.find("PK\x01\x02"), std::string::npos);
     }},
    {"central directory and end record omitted: local entries only",
     [](TZipBuilder& B) {
       B.AddStored("a", "1");
       B.Options().OmitCentralDir = true;
       B.Options().OmitEndRecord = true;
     },
     [](const std::string& O, const TZipLayout& L) {
       // Only the 30 header bytes, 1 name byte and 1 data byte remain.
       EXPECT_EQ(O.size(), 32u);
       EXPECT_FALSE(L.EndRecordOffset.has_value());
     }},
};

// Every case starts from a fresh builder, so options set by one case never reach the next.
TEST(ZipWriterLayout, EachKnobSetsItsField) {
  for (const TKnobCase& C : KnobCases) {
    SCOPED_TRACE(C.Knob);
    TZipBuilder B;
    C.Setup(B);
    const std::string Out = B.Build();
    // ASSERT ends the case here, so Check never indexes into output whose length disagrees with
    // the layout.
    ASSERT_EQ(B.Layout().TotalSize, Out.size());
    C.Check(Out, B.Layout());
  }
}

// 70000 entries exceed the 16-bit counts of the end record, so the builder adds a Zip64 end record
// unasked and writes 0xFFFF markers in the counts.
TEST(ZipWriterLayout, SeventyThousandEntriesGetZip64Counts) {
  TZipBuilder B;
  B.Reserve(70000);
  for (int I = 0; I < 70000; ++I) B.AddStored("f" + std::to_string(I), "");
  const std::string Out = B.Build();
  const TZipLayout& L = B.Layout();
  ASSERT_EQ(L.CentralHeaderOffsets.size(), 70000u);
  const uint64_t E = L.EndRecordOffset.value();
  EXPECT_EQ(U16(Out, E + 8), 0xFFFF);
  EXPECT_EQ(U16(Out, E + 10), 0xFFFF);
  EXPECT_EQ(U64(Out, L.Zip64EndOffset.value() + 32), 70000u);
  // The offsets stay far below 4 GiB, so each central header keeps its real 32-bit local header
  // offset.
  EXPECT_EQ(U32(Out, L.CentralHeaderOffsets.back() + 42), L.LocalHeaderOffsets.back());
}

// Name and comment lengths are 16-bit fields: 70000 and 65536 are refused at Build, while 65535
// fits and makes a file of 22 + 65535 bytes.
TEST(ZipWriterLayout, FieldsTooLongForTheirLengthAreRefused) {
  TZipBuilder B;
  B.AddStored(std::string(70000, 'n'), "");
  EXPECT_THROW(B.Build(), std::invalid_argument);
  TZipBuilder C;
  C.SetComment(std::string(65536, 'c'));
  EXPECT_THROW(C.Build(), std::invalid_argument);
  TZipBuilder D;
  D.SetComment(std::string(65535, 'c'));
  EXPECT_EQ(D.Build().size(), 22u + 65535);
}

}  // namespace
}  // namespace arkwell::test
