// The strict archive layout: which end record is the archive's, the directory walked by its
// byte size, the refusals (each named for its one defect), the local header checks, and the
// shifted tail: only offset fields change, and offsets past 4 GiB move into Zip64 fields that
// peers read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "engine/container/archive_layout.h"
#include "engine/container/shifted_tail.h"
#include "engine/core/aw_exception.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace arkwell {
namespace {

std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes) {
  auto M = std::make_unique<TMemoryStream>();
  if (!Bytes.empty()) M->WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  return M;
}

// Entries with non-ASCII names, a folder, a deflated and an empty file.
test::TZipBuilder Sample() {
  // The entry order matters to the tests below: index 0 is the deflated file, index 2 the empty
  // one, and index 3 the five-byte stored file whose local header the mismatch cases alter.
  test::TZipBuilder B;
  B.AddDeflated("docs/café.txt", std::string(5000, 'c'));
  B.AddFolder("Ñandú/");
  B.AddStored("日本/空.txt", "");
  B.AddStored("plain.txt", "plain");
  return B;
}

// Reads Bytes bytes little-endian starting at At, from the last byte down so that the first byte
// ends up lowest: the bytes 0x34 0x12 with Bytes 2 give 0x1234. std::string::at throws if a field
// runs past the end.
uint64_t Le(const std::string& B, size_t At, int Bytes) {
  uint64_t V = 0;
  for (int I = Bytes - 1; I >= 0; --I) V = V << 8 | static_cast<uint8_t>(B.at(At + I));
  return V;
}

// Sound archives, each with what the layout must find.
TEST(ArchiveLayout, FindsTheArchivesOwnRecords) {
  // Entries, Prefix and Zip64 are the expected results of Entries.size(), Prefix() and HasZip64()
  // for the tweaked sample.
  struct Case {
    const char* Name;
    std::function<void(test::TZipBuilder&)> Tweak;
    size_t Entries;
    int64_t Prefix;
    bool Zip64;
  };
  // Only the case whose offsets count from the archive's start expects Prefix() to equal this
  // stub's 3000 bytes; when offsets count from the file's start, the expected prefix stays 0.
  const std::string Stub(3000, 'S');
  const Case Cases[] = {
      {"plain", [](test::TZipBuilder&) {}, 4, 0, false},
      {"comment holding a whole fake end record that reaches the end",
       [](test::TZipBuilder& B) { B.SetComment("note " + test::EndRecordBytes(0, 0, 0, 0, 0, 0, 0)); }, 4, 0, false},
      {"comment holding a fake end record followed by more text",
       [](test::TZipBuilder& B) { B.SetComment("PK\x05\x06" + std::string(18, '\0') + " and more"); }, 4, 0, false},
      {"bytes after the archive",
       [](test::TZipBuilder& B) { B.Options().Trailer = std::string(100, 'T'); }, 4, 0, false},
      {"stub with offsets counted from the file's start",
       [&](test::TZipBuilder& B) { B.SetPrefix(Stub, true); }, 4, 0, false},
      {"stub with offsets counted from the archive's start",
       [&](test::TZipBuilder& B) { B.SetPrefix(Stub, false); }, 4, 3000, false},
      {"Zip64 end records", [](test::TZipBuilder& B) { B.Options().Zip64End = test::TZip64EndMode::zeAlways; }, 4, 0,
       true},
      {"Zip64 end records, every end record field a marker",
       [](test::TZipBuilder& B) {
         B.Options().Zip64End = test::TZip64EndMode::zeAlways;
         B.Options().Zip64EndMarkers = true;
         // The 16-bit disk fields hold their marker value, yet the case expects an ordinary
         // single-disk read, so the values must come from the Zip64 end record.
         B.Options().End.DiskNumber = 0xFFFF;
         B.Options().End.StartDiskNumber = 0xFFFF;
       },
       4, 0, true},
      {"Zip64 records behind an unshifted stub",
       [&](test::TZipBuilder& B) {
         B.SetPrefix(Stub, false);
         B.Options().Zip64End = test::TZip64EndMode::zeAlways;
         // The locator's offset also counts from the archive's start, so finding the Zip64 end
         // record needs the same 3000-byte prefix as the other offsets.
         B.Options().LocatorCountsFromArchive = true;
       },
       4, 3000, true},
      {"offsets in Zip64 blocks",
       [](test::TZipBuilder& B) {
         // Each central header keeps its local offset in a Zip64 block; the case still expects
         // HasZip64() false, since no Zip64 end records are written.
         for (auto& E : B.Entries()) E.Zip64Central = true;
       },
       4, 0, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    test::TZipBuilder B = Sample();
    C.Tweak(B);
    const std::string Bytes = B.Build();
    auto M = StreamOf(Bytes);
    const TArchiveLayout L = ReadArchiveLayout(*M, nullptr);
    EXPECT_EQ(L.Entries.size(), C.Entries);
    EXPECT_EQ(L.Prefix(), C.Prefix);
    EXPECT_EQ(L.HasZip64(), C.Zip64);
    // DirAt and EndAt are absolute positions in the stream, while the next check shows that
    // LocalOffset is relative to the archive's start and needs Prefix() added.
    EXPECT_EQ(static_cast<uint64_t>(L.DirAt), B.Layout().CentralDirOffset);
    EXPECT_EQ(static_cast<uint64_t>(L.EndAt), *B.Layout().EndRecordOffset);
    for (size_t I = 0; I < L.Entries.size(); ++I)
      EXPECT_EQ(static_cast<uint64_t>(L.Entries[I].LocalOffset + L.Prefix()), B.Layout().LocalHeaderOffsets[I]) << I;
    // NameBytes gives the raw name bytes, compared here with UTF-8 literals.
    EXPECT_EQ(L.NameBytes(0), "docs/café.txt");
    EXPECT_EQ(L.NameBytes(2), "日本/空.txt");
    EXPECT_NO_THROW(CheckLocalHeaders(*M, L, nullptr));
  }
}

// More than 65 535 entries without Zip64 records: the 16-bit count wraps (or sticks at its
// largest value), and the walk finds every entry.
TEST(ArchiveLayout, CountsEntriesByWalkingTheDirectory) {
  test::TZipBuilder B;
  B.Reserve(70000);
  for (int I = 0; I < 70000; ++I) B.AddStored("f/" + std::to_string(I), "");
  B.Options().Zip64End = test::TZip64EndMode::zeNever;
  // 70000 & 0xFFFF is 4464, the wrapped count; 0xFFFF is the stuck value. Both must still give all
  // 70000 entries, so the end record's count cannot be what decides.
  for (const uint16_t Count : {uint16_t(70000 & 0xFFFF), uint16_t(0xFFFF)}) {
    B.Options().End.EntriesCentralDir = B.Options().End.EntriesOnDisk = Count;
    auto M = StreamOf(B.Build());
    EXPECT_EQ(ReadArchiveLayout(*M, nullptr).Entries.size(), 70000u) << Count;
  }
}

// Each refused archive, named for its one defect, with its native error and a word of the
// reason.
TEST(ArchiveLayout, RefusesWhatItCannotReadExactly) {
  struct Case {
    const char* Name;
    std::function<std::string()> Make;
    int32_t Native;
    const char16_t* Says;
  };
  const Case Cases[] = {
      {"empty stream", [] { return std::string(); }, 35, u"no end of central directory"},
      {"no end record (first half of an archive)",
       [] {
         const std::string Z = Sample().Build();
         return Z.substr(0, Z.size() / 2);
       },
       35, u"incomplete download"},
      {"cut 10 bytes short",
       [] {
         const std::string Z = Sample().Build();
         return Z.substr(0, Z.size() - 10);
       },
       35, u"no end of central directory"},
      {"front cut off",
       [] { return Sample().Build().substr(100); }, 57, u"missing in front"},
      {"end record counts fewer entries than the directory holds",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().End.EntriesCentralDir = B.Options().End.EntriesOnDisk = 1;
         return B.Build();
       },
       57, u"counts 1 entries but the directory holds 4"},
      {"end record counts more entries than the directory holds",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().End.EntriesCentralDir = B.Options().End.EntriesOnDisk = 9;
         return B.Build();
       },
       57, u"holds 4"},
      {"directory size too large for the file",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().End.CentralDirSize = 0x7FFFFFFF;
         return B.Build();
       },
       57, u"larger than"},
      {"directory size cuts the last header",
       [] {
         test::TZipBuilder B = Sample();
         // The first Build only fills Layout() so that the true directory size is known; the
         // second Build writes a size 5 bytes short, which cuts off the last central header.
         B.Build();
         B.Options().End.CentralDirSize = static_cast<uint32_t>(B.Layout().CentralDirSize - 5);
         return B.Build();
       },
       57, u"signature"},
      {"a later disk of a multi-volume set",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().End.DiskNumber = 2;
         B.Options().End.StartDiskNumber = 2;
         return B.Build();
       },
       45, u"multi-volume"},
      {"Zip64 locator without its end record",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().Zip64End = test::TZip64EndMode::zeAlways;
         B.Options().OmitZip64EndRecord = true;
         return B.Build();
       },
       57, u"Zip64 end record"},
      {"Zip64 markers without Zip64 records",
       [] {
         test::TZipBuilder B = Sample();
         B.Options().End.OffsetStartDir = 0xFFFFFFFF;
         return B.Build();
       },
       57, u"not there"},
      {"offset marker without a Zip64 block",
       [] {
         test::TZipBuilder B = Sample();
         // Entries are indexed from 0 here, but the expected message names "central header 2", so
         // messages count headers from 1.
         B.Entries()[1].Central.RelOffsetLH = 0xFFFFFFFF;
         return B.Build();
       },
       57, u"central header 2 keeps its offset in a Zip64 block"},
      {"offset past the directory",
       [] {
         test::TZipBuilder B = Sample();
         // 0x100000 is 1 MiB, far beyond the end of the small sample's directory.
         B.Entries()[3].Central.RelOffsetLH = 0x100000;
         return B.Build();
       },
       57, u"central header 4 has a local header offset"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto M = StreamOf(C.Make());
    try {
      ReadArchiveLayout(*M, nullptr);
      ADD_FAILURE() << "read";
    } catch (const EAWException& E) {
      // The message is converted to UTF-8 only so that gtest can print it on failure.
      EXPECT_EQ(E.NativeError, C.Native) << Utf16ToUtf8(E.Message());
      EXPECT_NE(E.Message().find(C.Says), AWString::npos) << Utf16ToUtf8(E.Message());
    }
  }
}

// Local headers that are not what the directory says.
TEST(ArchiveLayout, LocalHeadersMustMatchTheDirectory) {
  struct Case {
    const char* Name;
    std::function<void(test::TZipBuilder&)> Break;
    const char16_t* Says;  // null: sound
  };
  const Case Cases[] = {
      {"sound", [](test::TZipBuilder&) {}, nullptr},
      {"data descriptor, zeros in the local header",
       [](test::TZipBuilder& B) { B.Entries()[0].Flags |= 0x0008; }, nullptr},
      {"other local name",
       [](test::TZipBuilder& B) { B.Entries()[0].LocalName = "docs/cafe.txt"; }, u"holds another name"},
      {"other method", [](test::TZipBuilder& B) { B.Entries()[3].Local.Method = 8; }, u"another method"},
      {"other size", [](test::TZipBuilder& B) { B.Entries()[3].Local.CompSize = 4; }, u"other sizes"},
      {"other CRC", [](test::TZipBuilder& B) { B.Entries()[3].Local.Crc = 1; }, u"another CRC"},
      {"offset pointing into data",
       [](test::TZipBuilder& B) { B.Entries()[0].Central.RelOffsetLH = 40; }, u"is not there"},
      {"data running into the directory",
       [](test::TZipBuilder& B) {
         // Local and central sizes agree, so only the data running past DirAt is wrong.
         B.Entries()[3].Local.CompSize = B.Entries()[3].Central.CompSize = 100000;
       },
       u"runs into the directory"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    test::TZipBuilder B = Sample();
    C.Break(B);
    auto M = StreamOf(B.Build());
    const TArchiveLayout L = ReadArchiveLayout(*M, nullptr);
    // The sound cases must pass without throwing; each other case must throw native error 57 and
    // name its defect.
    if (!C.Says) {
      EXPECT_NO_THROW(CheckLocalHeaders(*M, L, nullptr));
      continue;
    }
    try {
      CheckLocalHeaders(*M, L, nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const EAWException& E) {
      EXPECT_EQ(E.NativeError, 57);
      EXPECT_NE(E.Message().find(C.Says), AWString::npos) << Utf16ToUtf8(E.Message());
    }
  }
}

// Hostile bytes: every truncation and random bit flips of sound archives either read or fail
// with EAWException or a stream error; never a crash or another kind of failure.
TEST(ArchiveLayout, HostileBytesFailCleanly) {
  std::vector<std::string> Samples = {Sample().Build()};
  {
    // The second sample has a Zip64 end record, Zip64 blocks in every central header, and an end
    // signature inside its comment.
    test::TZipBuilder B = Sample();
    B.Options().Zip64End = test::TZip64EndMode::zeAlways;
    for (auto& E : B.Entries()) E.Zip64Central = true;
    B.SetComment("PK\x05\x06 comment");
    Samples.push_back(B.Build());
  }
  auto Try = [](const std::string& Bytes) {
    auto M = StreamOf(Bytes);
    try {
      const TArchiveLayout L = ReadArchiveLayout(*M, nullptr);
      CheckLocalHeaders(*M, L, nullptr);
      // A shift just under 4 GiB pushes the later offsets past it, so the Zip64 rewriting in
      // ShiftedTail also runs on damaged layouts.
      ShiftedTail(L, *M, 0xFFFFFF00, nullptr);
    } catch (const EAWException&) {
    } catch (const EStreamError&) {
    }
  };
  // The fixed seed makes every run flip the same bits, so a failure can be reproduced.
  std::mt19937 Random(13);
  for (const std::string& S : Samples) {
    // Every prefix length, from the empty stream to the whole archive, is tried.
    for (size_t Length = 0; Length <= S.size(); ++Length) Try(S.substr(0, Length));
    for (int Round = 0; Round < 3000; ++Round) {
      std::string Flipped = S;
      // Each round flips three single bits at random positions in a fresh copy.
      for (int K = 0; K < 3; ++K) Flipped[Random() % Flipped.size()] ^= static_cast<char>(1 << (Random() % 8));
      Try(Flipped);
    }
  }
}

// Positions of every offset field in an archive, found by walking its records independently
// of ReadArchiveLayout: central header +42 (or the Zip64 slot), end record +16, Zip64 end +48,
// locator +8.
std::vector<std::pair<size_t, int>> OffsetFields(const std::string& Z, const test::TZipLayout& At) {
  std::vector<std::pair<size_t, int>> Fields;
  for (uint64_t H : At.CentralHeaderOffsets) {
    // In a central header the name length sits at +28 and the extra field length at +30; the
    // variable parts start at +46.
    const size_t NameLength = Le(Z, H + 28, 2), ExtraLength = Le(Z, H + 30, 2);
    // A 4-byte offset that is not the 0xFFFFFFFF marker is itself the offset field.
    if (Le(Z, H + 42, 4) != 0xFFFFFFFF) {
      Fields.push_back({H + 42, 4});
      continue;
    }
    // The Zip64 block holds the uncompressed size, the compressed size and then the offset, each
    // only when its 32-bit field is the marker (+24 and +20). Two size markers give a slot of 16,
    // none a slot of 0.
    const size_t Slot = 8 * ((Le(Z, H + 24, 4) == 0xFFFFFFFF) + (Le(Z, H + 20, 4) == 0xFFFFFFFF));
    // Each extra block has a 4-byte header (ID, then data length); the block with ID 1 is the
    // Zip64 block.
    for (size_t E = H + 46 + NameLength; E < H + 46 + NameLength + ExtraLength; E += 4 + Le(Z, E + 2, 2))
      if (Le(Z, E, 2) == 1) Fields.push_back({E + 4 + Slot, 8});
  }
  // End record +16 is the directory's offset; Zip64 end record +48 is the same in 64 bits; locator
  // +8 is the Zip64 end record's offset.
  Fields.push_back({*At.EndRecordOffset + 16, 4});
  if (At.Zip64EndOffset) Fields.push_back({*At.Zip64EndOffset + 48, 8});
  if (At.LocatorOffset) Fields.push_back({*At.LocatorOffset + 8, 8});
  return Fields;
}

// In place: the tail has the same length, and differs only in the offset fields, each moved
// by exactly the shift.
TEST(ShiftedTail, OnlyOffsetFieldsChange) {
  struct Case {
    const char* Name;
    std::function<void(test::TZipBuilder&)> Tweak;
  };
  const Case Cases[] = {
      {"plain", [](test::TZipBuilder&) {}},
      {"comment holding the end signature",
       [](test::TZipBuilder& B) { B.SetComment("x PK\x05\x06" + std::string(18, '\0') + " y"); }},
      {"Zip64 end records and offsets in Zip64 blocks",
       [](test::TZipBuilder& B) {
         B.Options().Zip64End = test::TZip64EndMode::zeAlways;
         for (auto& E : B.Entries()) E.Zip64Central = true;
       }},
      {"Zip64 end records, every end record field a marker",
       [](test::TZipBuilder& B) {
         B.Options().Zip64End = test::TZip64EndMode::zeAlways;
         B.Options().Zip64EndMarkers = true;
       }},
  };
  for (const Case& C : Cases) {
    // Even the largest shift, 0x7FFFFFFF, keeps the sample's small offsets below 0xFFFFFFFF, so
    // every field stays in place and the tail keeps its length.
    for (const int64_t Shift : {int64_t{1}, int64_t{40000}, int64_t{0x7FFFFFFF}}) {
      SCOPED_TRACE(testing::Message() << C.Name << ", shift " << Shift);
      test::TZipBuilder B = Sample();
      C.Tweak(B);
      const std::string Z = B.Build();
      auto M = StreamOf(Z);
      const TArchiveLayout L = ReadArchiveLayout(*M, nullptr);
      const std::vector<uint8_t> T = ShiftedTail(L, *M, Shift, nullptr);
      // ShiftedTail returns only the bytes from DirAt onward; the head is copied unchanged.
      std::string Out = Z.substr(0, static_cast<size_t>(L.DirAt)) + std::string(T.begin(), T.end());
      ASSERT_EQ(Out.size(), Z.size());
      for (const auto& [At, Bytes] : OffsetFields(Z, B.Layout())) {
        const uint64_t Old = Le(Z, At, Bytes), New = Le(Out, At, Bytes);
        // A 4-byte field holding the marker keeps it, because its value lives in the Zip64 field,
        // which moves instead.
        EXPECT_EQ(New, Old == 0xFFFFFFFF && Bytes == 4 ? Old : Old + Shift) << "field at " << At;
        // Restoring each checked field lets the final comparison catch any other byte that
        // changed.
        for (int K = 0; K < Bytes; ++K) Out[At + K] = Z[At + K];
      }
      EXPECT_TRUE(Out == Z) << "a byte other than an offset changed";
    }
  }
}

#ifndef _WIN32
// Shifted past 4 GiB: the offsets move into Zip64 fields (a new block, or a slot in an existing
// one), Zip64 end records are added, and the result is checked in a sparse file by our own
// layout reader and by the peers. (7-Zip is not asked: it does not look for an archive behind
// tens of megabytes of bytes that are not a program.)
TEST(ShiftedTail, OffsetsPast4GiBMoveIntoZip64Fields) {
  struct Case {
    const char* Name;
    std::function<void(test::TZipBuilder&)> Tweak;
  };
  const Case Cases[] = {
      {"no Zip64 anywhere", [](test::TZipBuilder&) {}},
      {"Zip64 block with a size slot",
       [](test::TZipBuilder& B) {
         B.Entries()[0].Central.UncompSize = 0xFFFFFFFF;
         B.Entries()[0].CentralExtra = test::Zip64Block({.UncompSize = 5000});
       }},
      {"Zip64 end records already there",
       [](test::TZipBuilder& B) { B.Options().Zip64End = test::TZip64EndMode::zeAlways; }},
  };
  // 0xFFFFFFC0 is 64 bytes under 4 GiB: entry 0 at offset 0 stays below 0xFFFFFFFF, but entry 1
  // starts after a 44-byte header plus the deflated data, so it lands past it.
  const int64_t Shift = 0xFFFFFFC0;  // the first entry still fits below 4 GiB, later ones do not
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    test::TZipBuilder B = Sample();
    C.Tweak(B);
    const std::string Z = B.Build();
    auto M = StreamOf(Z);
    const TArchiveLayout In = ReadArchiveLayout(*M, nullptr);
    const std::vector<uint8_t> T = ShiftedTail(In, *M, Shift, nullptr);
    // The tail must grow, taking the new Zip64 fields and records.
    EXPECT_GT(T.size(), Z.size() - In.DirAt);

    test::TTempDir Dir;
    const AWString File = Dir.File(u"far.zip");
    {
      TFileStream Out(File, fmCreate);
      // Starting the write at Shift leaves a hole below the archive, so the file stays sparse; its
      // offsets now count from the file's start, hence the expected Prefix() of 0.
      Out.SetPosition(Shift);
      Out.WriteBuffer(Z.data(), In.DirAt);
      Out.WriteBuffer(T.data(), static_cast<int64_t>(T.size()));
    }
    TFileStream Back(File, fmOpenRead);
    const TArchiveLayout L = ReadArchiveLayout(Back, nullptr);
    EXPECT_NO_THROW(CheckLocalHeaders(Back, L, nullptr));
    EXPECT_EQ(L.Prefix(), 0);
    EXPECT_TRUE(L.HasZip64());
    ASSERT_EQ(L.Entries.size(), In.Entries.size());
    for (size_t I = 0; I < L.Entries.size(); ++I) {
      EXPECT_EQ(L.Entries[I].LocalOffset, In.Entries[I].LocalOffset + Shift) << I;
      EXPECT_EQ(L.NameBytes(I), In.NameBytes(I));
      // An entry uses a Zip64 offset exactly when its shifted offset reaches 0xFFFFFFFF.
      EXPECT_EQ(L.Entries[I].Zip64Offset, In.Entries[I].LocalOffset + Shift >= 0xFFFFFFFF) << I;
    }
    const std::string Path = Dir.FileUtf8("far.zip");
    const std::pair<const char*, std::string> Peers[] = {
        {"unzip", "unzip -tqq '" + Path + "'"},
        {"bsdtar", "bsdtar -tf '" + Path + "'"},
        {"python3", "python3 -c \"import zipfile,sys; sys.exit(zipfile.ZipFile('" + Path + "').testzip() is not None)\""},
    };
    for (const auto& [Tool, Command] : Peers) {
      // `command -v` fails for a tool that is not installed; such a tool is skipped with a note
      // rather than failing the test.
      if (std::system(("command -v " + std::string(Tool) + " >/dev/null").c_str()) != 0) {
        std::printf("[  NOTE    ] %s missing, not checked\n", Tool);
        continue;
      }
      // Each tool must exit with status 0; the Python check exits 1 when testzip reports a bad
      // member.
      EXPECT_EQ(std::system((Command + " >/dev/null 2>&1").c_str()), 0) << Tool << " rejects it";
    }
  }
}
#endif

}  // namespace
}  // namespace arkwell
