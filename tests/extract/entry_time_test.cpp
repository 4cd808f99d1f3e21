// Entry times: which record EntryWriteTime takes (NTFS block, extended timestamp, DOS time),
// and extraction setting them on files and, after their content, on folders with their bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/archiver/entry_time.h"
#include "engine/container/dir_item.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/extract/extract_rig.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace arkwell::test {
namespace {

// Encodes the low Bytes bytes of V little-endian, as ZIP extra fields store numbers. For example,
// Le(0x0102, 2) yields the bytes 0x02 then 0x01, and any bits above 8*Bytes are dropped.
std::string Le(uint64_t V, int Bytes) {
  std::string S;
  for (int I = 0; I < Bytes; ++I) S.push_back(static_cast<char>((V >> (8 * I)) & 0xFF));
  return S;
}

// An NTFS block (0x000A) whose times attribute holds Write; Size cuts the attribute short.
std::string NtfsData(uint64_t Write, uint16_t Size = 24) {
  // The layout is 4 reserved bytes, attribute tag 1, its declared Size, then the three 8-byte
  // times Write, Write+1 and Write+2 cut to Size bytes. So the default block is 4+2+2+24 = 32
  // bytes, while Size 8 keeps only the write time under a tag that declares 8.
  return Le(0, 4) + Le(1, 2) + Le(Size, 2) + (Le(Write, 8) + Le(Write + 1, 8) + Le(Write + 2, 8)).substr(0, Size);
}

// An extended timestamp block (0x5455): the flag byte, then the modification time.
std::string UtData(uint8_t Flags, uint32_t Write) { return std::string(1, static_cast<char>(Flags)) + Le(Write, 4); }

// Gives the item's central record the DOS date and time, and adds Blocks to the extra field in the
// given order; several cases depend on that order to decide which of two blocks wins.
TDirItem ItemWith(const std::vector<std::pair<uint16_t, std::string>>& Blocks, uint16_t Date, uint16_t Time) {
  TDirItem Item;
  Item.CentralDir.lastModDate = Date;
  Item.CentralDir.lastModTime = Time;
  for (const auto& [Id, Data] : Blocks)
    Item.AddExtraField(Id, reinterpret_cast<const uint8_t*>(Data.data()), static_cast<uint16_t>(Data.size()));
  return Item;
}

constexpr int64_t Ut2023 = 1688474097;  // 2023-07-04 12:34:57 UTC
// FILETIME counts 100-ns ticks, so 5,000,000 ticks is the half second; an extended timestamp holds
// whole seconds only, so a matching fraction shows the NTFS block was the one taken.
const int64_t Ntfs2022 = UnixToFileTime(1642234151) + 5000000;  // and a half second

TEST(EntryWriteTime, TheBestRecordWins) {
  // DosToUnixTime reads the date in the high 16 bits and the time in the low 16. Converted to
  // FILETIME, that is what a case falls back to when no extra block counts.
  const uint16_t Date = DosDateOf(2024, 3, 5), Time = DosTimeOf(14, 37, 22);
  int64_t DosUnix = 0;
  ASSERT_TRUE(DosToUnixTime(static_cast<int32_t>((uint32_t{Date} << 16) | Time), DosUnix));
  const int64_t Dos = UnixToFileTime(DosUnix);
  const uint16_t Ntfs = NtfsExtraBlockID, Ut = ExtendedTimestampBlockID;
  struct Case {
    const char* Name;
    std::vector<std::pair<uint16_t, std::string>> Blocks;
    uint16_t Date;  // 0: not a valid DOS date
    bool Found;
    int64_t Expected;
  };
  // UtData(2, ...) lacks flag bit 0, so it has no modification time and the DOS time is used.
  // 0x90000000 is above INT32_MAX, so it must be read as unsigned. NtfsData(..., 8) declares an
  // attribute shorter than 24 bytes and gives way to the later UT block. substr(0, 20) leaves 12
  // bytes under an attribute that declares 24. The last NTFS case puts tag 2 with 3 bytes ("xyz")
  // before tag 1, and that attribute must be skipped by its size.
  const Case Cases[] = {
      {"dos only (Python)", {}, Date, true, Dos},
      {"extended timestamp beats dos (Info-ZIP)", {{Ut, UtData(3, Ut2023)}}, Date, true, UnixToFileTime(Ut2023)},
      {"ntfs beats dos (7-Zip)", {{Ntfs, NtfsData(Ntfs2022)}}, Date, true, Ntfs2022},
      {"ntfs beats an extended timestamp before it", {{Ut, UtData(1, Ut2023)}, {Ntfs, NtfsData(Ntfs2022)}}, Date,
       true, Ntfs2022},
      {"bsdtar's central block with three times", {{Ut, UtData(7, Ut2023) + Le(1, 4) + Le(2, 4)}}, Date, true,
       UnixToFileTime(Ut2023)},
      {"extended timestamp without a modification time", {{Ut, UtData(2, Ut2023)}}, Date, true, Dos},
      {"extended timestamp cut short", {{Ut, UtData(1, Ut2023).substr(0, 3)}}, Date, true, Dos},
      {"after 2038: unsigned seconds", {{Ut, UtData(1, 0x90000000u)}}, Date, true, UnixToFileTime(0x90000000LL)},
      {"ntfs time zero counts as none", {{Ntfs, NtfsData(0)}, {Ut, UtData(1, Ut2023)}}, Date, true,
       UnixToFileTime(Ut2023)},
      {"ntfs attribute cut short", {{Ntfs, NtfsData(Ntfs2022, 8)}, {Ut, UtData(1, Ut2023)}}, Date, true,
       UnixToFileTime(Ut2023)},
      {"ntfs attribute longer than its block", {{Ntfs, NtfsData(Ntfs2022).substr(0, 20)}}, Date, true, Dos},
      {"ntfs block with another attribute first",
       {{Ntfs, Le(0, 4) + Le(2, 2) + Le(3, 2) + "xyz" + NtfsData(Ntfs2022).substr(4)}}, Date, true, Ntfs2022},
      {"no valid record", {}, 0, false, 0},
      {"extended timestamp without a valid dos time", {{Ut, UtData(1, Ut2023)}}, 0, true, UnixToFileTime(Ut2023)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Got starts at -1 so that an output never written cannot pass by chance; when no record is
    // found, only the returned false is checked. Every case shares Time, and only Date 0 makes the
    // DOS record invalid.
    int64_t Got = -1;
    EXPECT_EQ(EntryWriteTime(ItemWith(C.Blocks, C.Date, Time), Got), C.Found);
    if (C.Found) {
      EXPECT_EQ(Got, C.Expected);
    }
  }
}

// The last-write time of a file or folder as a FILETIME.
int64_t WriteTimeOf(const AWString& Path) {
#ifdef _WIN32
  WIN32_FILE_ATTRIBUTE_DATA D{};
  // Returns -1 on failure, so the comparison with any expected FILETIME fails instead of reading
  // zeroed data.
  if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(Path.c_str()), GetFileExInfoStandard, &D)) return -1;
  // Joins the two 32-bit halves, with the high word shifted up 32 bits, into one tick count.
  return static_cast<int64_t>((static_cast<uint64_t>(D.ftLastWriteTime.dwHighDateTime) << 32) |
                              D.ftLastWriteTime.dwLowDateTime);
#else
  struct stat St{};
  if (stat(Utf16ToUtf8(Path).c_str(), &St) != 0) return -1;
  // Seconds go through UnixToFileTime and nanoseconds become 100-ns ticks. For example,
  // 123,456,700 ns adds 1,234,567 ticks, the fraction FileNtfs carries, so the check needs a file
  // system that keeps sub-second times.
  return UnixToFileTime(St.st_mtim.tv_sec) + St.st_mtim.tv_nsec / 100;
#endif
}

#ifndef _WIN32
// The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type. St
// starts zeroed, so a failed stat yields 0.
mode_t ModeOf(const AWString& Path) {
  struct stat St{};
  stat(Utf16ToUtf8(Path).c_str(), &St);
  return St.st_mode & 07777;
}

// umask can only be read by setting it, so the mask is set to 022 and the previous value is put
// back at once.
mode_t Umask() {
  const mode_t M = umask(022);
  umask(M);
  return M;
}
#endif

struct TTreeEntry {
  const char* Name;
  uint32_t Mode;  // Unix mode in the high word (host Unix); 0: a DOS entry
  std::string Extra;  // whole central and local blocks
  int64_t Expected;   // FILETIME
};

TEST(ExtractTimes, FilesAndFoldersGetTheirTimesFoldersAfterTheirContent) {
  const uint16_t Ntfs = NtfsExtraBlockID, Ut = ExtendedTimestampBlockID;
  // Adds 1,234,567 ticks (0.1234567 s), so the file's time matches only if its NTFS block, not
  // some whole-second record, was applied.
  const int64_t FileNtfs = UnixToFileTime(1688474097) + 1234567;
  // Folders come before their files, as every tool writes them; one has no write bits, which
  // must not keep its files out.
  const TTreeEntry Entries[] = {
      {"top/", 040755, ExtraBlock(Ut, UtData(1, 1638316799)), UnixToFileTime(1638316799)},
      {"top/locked/", 040555, ExtraBlock(Ntfs, NtfsData(Ntfs2022)), Ntfs2022},
      {"top/locked/inner/", 040750, ExtraBlock(Ut, UtData(1, 1600000000)), UnixToFileTime(1600000000)},
      {"top/locked/inner/f.txt", 0100640, ExtraBlock(Ntfs, NtfsData(FileNtfs)), FileNtfs},
      {"top/locked/g.txt", 0100600, ExtraBlock(Ut, UtData(1, 1500000000)), UnixToFileTime(1500000000)},
      {"top/h.txt", 0, "", 0},  // DOS time only
  };
  TZipBuilder B;
  for (const TTreeEntry& E : Entries) {
    TZipEntry Z;
    Z.Name = E.Name;
    const bool Folder = Z.Name.back() == '/';
    Z.Data = Folder ? "" : std::string("data of ") + E.Name;
    // Entries with a Unix mode get 0x031E and the DOS-only entry gets 0x0014. The mode sits above
    // the DOS attribute bits; for "top/", 040755 << 16 | 0x10 is 0x41ED0010.
    Z.VersionMadeBy = E.Mode ? 0x031E : 0x0014;
    Z.ExternalAttr = (E.Mode << 16) | (Folder ? 0x10 : 0x20);
    // Puts the same block in both headers, so the result does not depend on which header the
    // archiver reads.
    Z.CentralExtra = Z.LocalExtra = E.Extra;
    // Every entry has this DOS time too, but only h.txt, which has no block, should end up with
    // it.
    Z.DosDate = DosDateOf(2010, 6, 7);
    Z.DosTime = DosTimeOf(8, 9, 10);
    B.Add(Z);
  }
  // Computes the expected time for h.txt with the same DosToUnixTime, so whatever that conversion
  // does with the DOS fields is mirrored here.
  int64_t DosUnix = 0;
  ASSERT_TRUE(DosToUnixTime(static_cast<int32_t>((uint32_t{DosDateOf(2010, 6, 7)} << 16) | DosTimeOf(8, 9, 10)),
                            DosUnix));
  TExtractRig R;
  R.Open(B);
  R.RecordFailures();
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_TRUE(R.Failures.empty());
  for (const TTreeEntry& E : Entries) {
    SCOPED_TRACE(E.Name);
    std::string Name = E.Name;
    // Folder entries are looked up without their trailing "/", and only files are read back.
    if (Name.back() == '/') {
      Name.pop_back();
    } else {
      EXPECT_EQ(R.Read(Name), std::string("data of ") + E.Name);
    }
    // Mode 0 marks the DOS-only entry, whose Expected field is not used.
    EXPECT_EQ(WriteTimeOf(R.DestFile(Name)), E.Mode ? E.Expected : UnixToFileTime(DosUnix));
#ifndef _WIN32
    // Folders stay open to their owner.
    const mode_t Owner = E.Name[std::string(E.Name).size() - 1] == '/' ? 0700 : 0;
    // Only entries with a Unix mode are checked. For "top/locked/", (0555 | 0700) & ~022 = 0755
    // under the usual umask, which is what lets its files be written.
    if (E.Mode) {
      EXPECT_EQ(ModeOf(R.DestFile(Name)), ((E.Mode & 0777) | Owner) & ~Umask());
    }
#endif
  }
}

// With SetAttributes off, the folder still gets its UT time but not its 0700 mode; it keeps the
// mode a new folder gets, 0777 less the umask (0755 under umask 022).
TEST(ExtractTimes, FolderBitsStayWithoutSetAttributes) {
  TZipBuilder B;
  TZipEntry D;
  D.Name = "d/";
  D.VersionMadeBy = 0x031E;
  D.ExternalAttr = (040700u << 16) | 0x10;
  D.CentralExtra = D.LocalExtra = ExtraBlock(ExtendedTimestampBlockID, UtData(1, 1600000000));
  B.Add(D);
  // d/x.txt is written into d after d is made, so d's expected time holds only if it is set once
  // the file is in place.
  B.AddStored("d/x.txt", "x");
  TExtractRig R;
  R.A.Options().SetSetAttributes(false);
  R.Open(B);
  R.A.ExtractFiles(u"*.*", DefaultSearchAttr, u"");
  EXPECT_EQ(WriteTimeOf(R.DestFile("d")), UnixToFileTime(1600000000));
#ifndef _WIN32
  EXPECT_EQ(ModeOf(R.DestFile("d")), 0777 & ~Umask());
#endif
}

}  // namespace
}  // namespace arkwell::test
