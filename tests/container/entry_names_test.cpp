// Entry names across producers and code pages: the header bytes each producer writes, read back
// by the one rule (UTF-8 flag, Unicode Path block, UTF-8 by content, the chosen code page). The
// rows' bytes are what Python's codecs make of the written names; on Linux Python's zipfile
// writes each row's archive in the test and must give exactly those bytes, and its archives are
// also read with their central directory cut off (the rebuild reads local headers).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crafted_zip.h"
#include "engine/core/crc32.h"
#include "engine/container/dir_manager.h"
#include "engine/container/entry_names.h"
#include "platform/codepage.h"
#include "platform/file_stream.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "test_host.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

using test::ExtraBlock;
using test::Le32;
using test::TCraftZip;
using test::TTestDirHost;

uint32_t Crc(const std::string& Bytes) {
  return UpdateCrc32(0xFFFFFFFFu, Bytes.data(), static_cast<int32_t>(Bytes.size())) ^ 0xFFFFFFFFu;
}

// What the extra field holds besides an extended timestamp block (which every row carries, so
// that the Unicode Path block is never the only one).
enum class TPath { None, Good, WrongCrc, Version2, NotUtf8 };

struct TNameRow {
  const char* What;
  const char* Written;  // UTF-8: the name the producer was given
  const char* Codec;    // Python's codec that turns it into the header bytes ("replace" errors)
  std::string Bytes;    // those header bytes
  uint16_t Flags;
  TPath Path;
  std::string PathName;  // UTF-8 (or not) in the Unicode Path block
  bool Oem;              // with CodePage 0: OEM (true) or ANSI
  unsigned CodePage;     // 0: OEM or ANSI as Oem says
  const char16_t* Expected;
};

std::string ExtraOf(const TNameRow& R) {
  std::string Extra = ExtraBlock(0x5455, std::string("\x01", 1) + Le32(0x66000000));
  switch (R.Path) {
    case TPath::None: break;
    case TPath::Good: Extra += ExtraBlock(0x7075, "\x01" + Le32(Crc(R.Bytes)) + R.PathName); break;
    case TPath::WrongCrc: Extra += ExtraBlock(0x7075, "\x01" + Le32(Crc(R.Bytes) ^ 1) + R.PathName); break;
    case TPath::Version2: Extra += ExtraBlock(0x7075, "\x02" + Le32(Crc(R.Bytes)) + R.PathName); break;
    case TPath::NotUtf8: Extra += ExtraBlock(0x7075, "\x01" + Le32(Crc(R.Bytes)) + R.PathName); break;
  }
  return Extra;
}

const TNameRow Rows[] = {
    // Windows Explorer, bsdtar with hdrcharset=CP437, DOS tools: OEM bytes, no flag.
    {"cp437 with box drawing and Greek, OEM", "Ñandú ░▒▓ αΓπ ½.txt", "cp437",
     "\xA5" "and\xA3 \xB0\xB1\xB2 \xE0\xE2\xE3 \xAB.txt", 0, TPath::None, "", true, 0, u"Ñandú ░▒▓ αΓπ ½.txt"},
    {"cp437 named by number", "Ñandú ░▒▓ αΓπ ½.txt", "cp437", "\xA5" "and\xA3 \xB0\xB1\xB2 \xE0\xE2\xE3 \xAB.txt", 0,
     TPath::None, "", false, 437, u"Ñandú ░▒▓ αΓπ ½.txt"},
    {"cp850", "Ñandú ½ ÇÜÉ ð.txt", "cp850", "\xA5" "and\xA3 \xAB \x80\x9A\x90 \xD0.txt", 0, TPath::None, "", true, 850,
     u"Ñandú ½ ÇÜÉ ð.txt"},
    {"cp850 bytes read as OEM 437: only 0xD0 differs", "Ñandú ½ ÇÜÉ ð.txt", "cp850",
     "\xA5" "and\xA3 \xAB \x80\x9A\x90 \xD0.txt", 0, TPath::None, "", true, 0, u"Ñandú ½ ÇÜÉ ╨.txt"},
    {"cp852", "Žluťoučký kůň.txt", "cp852", "\xA6lu\x9Cou\x9Fk\xEC k\x85\xE5.txt", 0, TPath::None, "", true, 852,
     u"Žluťoučký kůň.txt"},
    {"cp866", "Привет мир.txt", "cp866", "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0.txt", 0, TPath::None, "", true, 866,
     u"Привет мир.txt"},
    {"Shift-JIS, trail bytes 0x5C are no separators", "日本語の表ソ.txt", "shift_jis",
     "\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\\\x83\\.txt", 0, TPath::None, "", true, 932, u"日本語の表ソ.txt"},
    {"cp936", "中文名称.txt", "gbk", "\xD6\xD0\xCE\xC4\xC3\xFB\xB3\xC6.txt", 0, TPath::None, "", true, 936,
     u"中文名称.txt"},
    {"cp949", "한국어 이름.txt", "cp949", "\xC7\xD1\xB1\xB9\xBE\xEE \xC0\xCC\xB8\xA7.txt", 0, TPath::None, "", true, 949,
     u"한국어 이름.txt"},
    {"cp950", "繁體中文.txt", "cp950", "\xC1" "c\xC5\xE9\xA4\xA4\xA4\xE5.txt", 0, TPath::None, "", true, 950,
     u"繁體中文.txt"},
    {"cp1250", "Žluťoučký kůň.txt", "cp1250", "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2.txt", 0, TPath::None, "", true, 1250,
     u"Žluťoučký kůň.txt"},
    {"cp1251", "Привет мир.txt", "cp1251", "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0.txt", 0, TPath::None, "", true, 1251,
     u"Привет мир.txt"},
    {"cp1252 as ANSI", "café ñ €.txt", "cp1252", "caf\xE9 \xF1 \x80.txt", 0, TPath::None, "", false, 0,
     u"café ñ €.txt"},
    {"cp1252 named by number", "café ñ €.txt", "cp1252", "caf\xE9 \xF1 \x80.txt", 0, TPath::None, "", true, 1252,
     u"café ñ €.txt"},
    // Info-ZIP on Linux and macOS tools: UTF-8 without the flag, whatever page is chosen.
    {"unflagged UTF-8, OEM", "ñandú é.txt", "utf-8", "\xC3\xB1" "and\xC3\xBA \xC3\xA9.txt", 0, TPath::None, "", true, 0,
     u"ñandú é.txt"},
    {"unflagged UTF-8, 866", "Привет.txt", "utf-8", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.txt", 0,
     TPath::None, "", true, 866, u"Привет.txt"},
    // 7-Zip, Python, Java: the flag.
    {"flagged UTF-8", "Ñandú ░▒▓ αΓπ ½.txt", "utf-8",
     "\xC3\x91" "and\xC3\xBA \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93 \xCE\xB1\xCE\x93\xCF\x80 \xC2\xBD.txt", 0x800,
     TPath::None, "", true, 0, u"Ñandú ░▒▓ αΓπ ½.txt"},
    {"names said to be UTF-8, bytes are not", "Ñandú ½", "cp437", "\xA5" "and\xA3 \xAB", 0, TPath::None, "", true,
     65001, u"\uFFFDand\uFFFD \uFFFD"},
    // The Unicode Path block: Info-ZIP writes the real name there when the header cannot hold it.
    {"Unicode Path with a matching CRC", "Ñandú €.txt", "cp437", "\xA5" "and\xA3 ?.txt", 0, TPath::Good,
     "Ñandú €.txt", true, 0, u"Ñandú €.txt"},
    {"Unicode Path over an ASCII header", "a€b.txt", "ascii", "a?b.txt", 0, TPath::Good, "a€b.txt", true, 0,
     u"a€b.txt"},
    {"Unicode Path with another name's CRC is ignored", "Ñandú €.txt", "cp437", "\xA5" "and\xA3 ?.txt", 0,
     TPath::WrongCrc, "Ñandú €.txt", true, 0, u"Ñandú ?.txt"},
    {"Unicode Path of another version is ignored", "Ñandú €.txt", "cp437", "\xA5" "and\xA3 ?.txt", 0, TPath::Version2,
     "Ñandú €.txt", true, 0, u"Ñandú ?.txt"},
    {"Unicode Path that is not UTF-8 is ignored", "Ñandú €.txt", "cp437", "\xA5" "and\xA3 ?.txt", 0, TPath::NotUtf8,
     "\xA5" "and\xA3 \x80.txt", true, 0, u"Ñandú ?.txt"},
    {"the flag wins over a Unicode Path", "Ñandú.txt", "utf-8", "\xC3\x91" "and\xC3\xBA.txt", 0x800, TPath::Good,
     "otro.txt", true, 0, u"Ñandú.txt"},
};

std::string Hex(std::string_view Bytes) {
  std::string Out;
  char Buf[4];
  for (unsigned char C : Bytes) {
    std::snprintf(Buf, sizeof Buf, "%02x", C);
    Out += Buf;
  }
  return Out;
}

AWString LoadedName(TStream& Stream, const TNameRow& R) {
  TTestDirHost Host;
  Host.OEMNames = R.Oem;
  Host.NamesCodePage = R.CodePage;
  TAWDirManager D(&Stream, false, &Host);
  D.LoadDir();
  return D.CDir.Count() == 1 ? AWString(D.CDir.GetItem(0).Name()) : u"(" + AsciiToAW(std::to_string(D.CDir.Count())) + u" entries)";
}

bool UseDefaultPages() {
  return SetSystemCodePages(1252, 437) || (AnsiCodePage() == 1252 && OemCodePage() == 437);
}

TEST(EntryNames, EveryNamesCodePageIsAvailable) {
  for (unsigned Cp : {437u, 850u, 852u, 866u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 65001u})
    EXPECT_TRUE(CodePageAvailable(Cp)) << Cp;
  EXPECT_FALSE(CodePageAvailable(9999));
}

// Each row's bytes as a crafted archive (every platform: on Windows the system's conversions).
TEST(EntryNames, RowsReadTheirExpectedNames) {
  if (!UseDefaultPages()) GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  for (const TNameRow& R : Rows) {
    TCraftZip Z;
    Z.Entries = {{.Name = R.Bytes, .Data = "data", .Flags = R.Flags, .CentralExtra = ExtraOf(R)}};
    const std::string Bytes = Z.Build();
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    EXPECT_EQ(Utf16ToUtf8(LoadedName(M, R)), Utf16ToUtf8(R.Expected)) << R.What;
  }
}

#ifndef _WIN32
// The same rows written by Python's zipfile (its codecs make the name bytes; the extra field
// goes into both headers), read from the directory and, with the directory cut off, from the
// local headers.
TEST(EntryNames, RowsWrittenByPythonReadTheSameFromBothHeaders) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
  if (!UseDefaultPages()) GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  test::TTempDir Dir;
  std::string Script =
      "import sys, zipfile\n"
      "class Raw(zipfile.ZipInfo):\n"
      "    def _encodeFilenameFlags(self):\n"
      "        return self.raw, self.flag_bits | self.flags\n"
      "bad = []\n"
      "for path, written, codec, want, flags, extra in [\n";
  size_t N = 0;
  for (const TNameRow& R : Rows) {
    Script += "    (" + std::string("r'") + Dir.FileUtf8("row" + std::to_string(N++) + ".zip") + "', '" +
              Hex(R.Written) + "', '" + R.Codec + "', '" + Hex(R.Bytes) + "', " + std::to_string(R.Flags) + ", '" +
              Hex(ExtraOf(R)) + "'),\n";
  }
  Script +=
      "]:\n"
      "    raw = bytes.fromhex(written).decode('utf-8').encode(codec, 'replace')\n"
      "    if raw != bytes.fromhex(want):\n"
      "        bad.append((path, raw.hex(), want))\n"
      "    zi = Raw('x', (2024, 6, 13, 12, 0, 0))\n"
      "    zi.raw, zi.flags, zi.extra = raw, flags, bytes.fromhex(extra)\n"
      "    with zipfile.ZipFile(path, 'w') as z:\n"
      "        z.writestr(zi, b'data')\n"
      "print(bad)\n"
      "sys.exit(1 if bad else 0)\n";
  test::WriteFileBytes(Dir.File(u"make.py"), Script);
  ASSERT_EQ(std::system(("python3 '" + Dir.FileUtf8("make.py") + "'").c_str()), 0)
      << "Python's codecs do not give the rows' bytes";

  N = 0;
  for (const TNameRow& R : Rows) {
    const std::string Archive = test::ReadFileBytes(Dir.File(Utf8ToUtf16("row" + std::to_string(N++) + ".zip")));
    const size_t Central = Archive.find(std::string("PK\1\2", 4));
    ASSERT_NE(Central, std::string::npos) << R.What;
    ASSERT_EQ(Archive.substr(Central + 46, R.Bytes.size()), R.Bytes) << R.What;
    ASSERT_EQ(static_cast<unsigned char>(Archive[Central + 9]) & 0x08, (R.Flags >> 8) & 0x08) << R.What << ": UTF-8 flag";
    TMemoryStream Whole;
    Whole.WriteBuffer(Archive.data(), static_cast<int64_t>(Archive.size()));
    EXPECT_EQ(Utf16ToUtf8(LoadedName(Whole, R)), Utf16ToUtf8(R.Expected)) << R.What << " (directory)";
    const std::string Local = Archive.substr(0, Central);
    TMemoryStream Cut;
    Cut.WriteBuffer(Local.data(), static_cast<int64_t>(Local.size()));
    EXPECT_EQ(Utf16ToUtf8(LoadedName(Cut, R)), Utf16ToUtf8(R.Expected)) << R.What << " (local header)";
  }
}
#endif

// Writing a directory uses the names' code page when its bytes read back as the same name, and
// flagged UTF-8 otherwise; loading gives the name again.
TEST(EntryNames, SaveDirWritesTheNamesCodePage) {
  if (!UseDefaultPages()) GTEST_SKIP() << "needs ANSI 1252 / OEM 437";
  struct TCase {
    const char16_t* Name;
    bool Oem;
    unsigned CodePage;
    std::string Bytes;
    bool Utf8;
  };
  const TCase Cases[] = {
      {u"Ñandú ░▒▓.txt", true, 0, "\xA5" "and\xA3 \xB0\xB1\xB2.txt", false},
      {u"Ñandú ░▒▓.txt", false, 0, "\xC3\x91" "and\xC3\xBA \xE2\x96\x91\xE2\x96\x92\xE2\x96\x93.txt", true},
      {u"Привет.txt", true, 866, "\x8F\xE0\xA8\xA2\xA5\xE2.txt", false},
      {u"日本語の表ソ.txt", true, 932, "\x93\xFA\x96{\x8C\xEA\x82\xCC\x95\\\x83\\.txt", false},
      {u"Ñandú.txt", true, 932, "\xC3\x91" "and\xC3\xBA.txt", true},
      {u"café.txt", true, 65001, "caf\xC3\xA9.txt", true},
  };
  for (const TCase& C : Cases) {
    TTestDirHost H;
    H.OEMNames = C.Oem;
    H.NamesCodePage = C.CodePage;
    TMemoryStream M;
    TAWDirManager D(&M, false, &H);
    D.CDir.SetCount(1);
    D.CDir.SetItemName(0, C.Name);
    D.SaveDir(true, nullptr);
    std::string Out(static_cast<size_t>(M.Size()), '\0');
    M.SetPosition(0);
    M.ReadBuffer(Out.data(), M.Size());
    EXPECT_EQ(Hex(Out.substr(46, C.Bytes.size())), Hex(C.Bytes)) << Utf16ToUtf8(C.Name);
    EXPECT_EQ((D.CDir.GetItem(0).CentralDir.genPurposeFlag & gpfUtf8) != 0, C.Utf8) << Utf16ToUtf8(C.Name);
    TAWDirManager Again(&M, false, &H);
    Again.LoadDir();
    EXPECT_EQ(Utf16ToUtf8(AWString(Again.CDir.GetItem(0).Name())), Utf16ToUtf8(C.Name));
  }
}

// Folders: the DOS attribute, or a trailing "/" (Java's ZipOutputStream stores no attributes).
TEST(EntryNames, FolderEntries) {
  struct TCase {
    const char* Name;
    uint32_t Attr;
    bool Folder;
  };
  const TCase Cases[] = {
      {"Ñandú/", 0, true},       {"vacío/x/", 0, true}, {"docs", 0x10, true},  {"docs/", 0x10, true},
      {"日本.txt", 0x20, false}, {"empty", 0, false},   {"dir\\", 0, false},
  };
  for (const TCase& C : Cases) {
    TCraftZip Z;
    Z.Entries = {{.Name = C.Name, .Flags = 0x800, .ExternalAttr = C.Attr}};
    const std::string Bytes = Z.Build();
    TMemoryStream M;
    M.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    TAWDirManager D(&M, false, nullptr);
    D.LoadDir();
    ASSERT_EQ(D.CDir.Count(), 1) << C.Name;
    EXPECT_EQ(D.CDir.GetItem(0).IsFolder(), C.Folder) << C.Name;
  }
}

}  // namespace
}  // namespace arkwell
