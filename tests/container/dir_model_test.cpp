// The compact directory: what peers wrote comes back from the arena byte for byte (names,
// comments, extra fields, Zip64 values), copies outlive their directory, and the name index
// stays right through appends, renames, replacements and deletions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>

#include "engine/container/dir_array.h"
#include "engine/container/dir_manager.h"
#include "engine/core/aw_exception.h"
#include "platform/file_stream.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

std::string Hex(std::string_view Bytes) {
  static const char* Digits = "0123456789abcdef";
  std::string Out;
  for (unsigned char C : Bytes) {
    Out += Digits[C >> 4];
    Out += Digits[C & 15];
  }
  return Out;
}

#ifndef _WIN32
bool HaveTool(const std::string& Tool) {
  return std::system(("command -v " + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& Command) {
  std::string Out;
  if (FILE* P = popen(Command.c_str(), "r")) {
    char Buf[4096];
    size_t N;
    while ((N = std::fread(Buf, 1, sizeof Buf, P)) > 0) Out.append(Buf, N);
    pclose(P);
  }
  return Out;
}

// Python's zipfile reading the central directory: per entry the raw name bytes, the raw extra
// field, the comment, both sizes and the local-header offset (Zip64 values resolved), in hex
// and decimal, one line each.
const char* PythonDump = R"(python3 -c '
import sys, zipfile
for zi in zipfile.ZipFile(sys.argv[1]).infolist():
    raw = zi.filename.encode("utf-8") if zi.flag_bits & 0x800 else zi.filename.encode("cp437")
    print(raw.hex(), zi.extra.hex() or "-", zi.comment.hex() or "-", zi.file_size, zi.compress_size, zi.header_offset)
')";

std::string OurDump(const AWString& Path) {
  TFileStream File(Path, fmOpenRead | fmShareDenyWrite);
  TAWDirManager D(&File, false, nullptr);
  D.LoadDir();
  std::ostringstream Out;
  for (int32_t i = 0; i < D.CDir.Count(); ++i) {
    const TDirItem& It = *D.CDir.GetItemPtr(i);
    const std::string_view Extra(reinterpret_cast<const char*>(It.ExtraField().data()), It.ExtraField().size());
    Out << Hex(Utf16ToUtf8(It.Name())) << ' ' << (Extra.empty() ? "-" : Hex(Extra)) << ' '
        << (It.Comment().empty() ? "-" : Hex(It.Comment())) << ' ' << It.UncompressedSize() << ' '
        << It.CompressedSize() << ' ' << It.LocalHeaderOffset() << '\n';
  }
  return Out.str();
}

// Names with characters beyond ASCII (two-byte, three-byte and a surrogate pair in UTF-16),
// names that differ only in the case of a non-ASCII letter, and a folder.
const char* const PeerNames[] = {"Gr\u00fc\u00dfe.txt", "\u00c4rger/datei.TXT", "\u00e4rger/datei.txt",
                                 "\u65e5\u672c/\u30d5\u30a1\u30a4\u30eb.txt", "emoji-\U0001F600.bin", "plain.txt"};

TEST(CompactDirectory, PeerArchivesReadBackLikePythonReadsThem) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  test::TTempDir Dir;
  const std::string Src = Dir.FileUtf8("src");
  ASSERT_EQ(std::system(("mkdir -p '" + Src + "/\u00c4rger' '" + Src + "/\u00e4rger' '" + Src + "/\u65e5\u672c'").c_str()), 0);
  std::string Files;
  for (const char* N : PeerNames) {
    test::WriteFileBytes(Utf8ToUtf16(Src + "/" + N), std::string(100, 'x') + N);
    Files += std::string(" '") + N + "'";
  }
  struct Producer {
    const char* Tool;
    std::string Command;  // run in Src, writes ../out.zip
  };
  const Producer Producers[] = {
      {"zip", "LC_ALL=C.UTF-8 zip -qX -r ../out.zip" + Files},         // UT + ux blocks, Unicode Path
      {"zip", "LC_ALL=C.UTF-8 zip -q -fz -r ../out.zip" + Files},      // a Zip64 block in every entry
      {"7zz", "7zz a -tzip -bso0 ../out.zip" + Files},                  // NTFS times, UTF-8 flag
      {"bsdtar", "bsdtar --format zip -cf ../out.zip" + Files},        // data descriptors, UT + ux
      {"python3",
       "python3 -c 'import sys, zipfile\n"
       "with zipfile.ZipFile(\"../out.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
       "  for n in sys.argv[1:]:\n"
       "    i = zipfile.ZipInfo(n); i.comment = (\"\\u00fcber \" + n).encode(); i.extra = b\"\\x34\\x12\\x03\\x00abc\"\n"
       "    z.writestr(i, n * 3)'" +
           Files},
  };
  int Ran = 0;
  for (const Producer& P : Producers) {
    if (!HaveTool(P.Tool)) continue;
    SCOPED_TRACE(P.Command);
    std::remove(Dir.FileUtf8("out.zip").c_str());
    ASSERT_EQ(std::system(("cd '" + Src + "' && " + P.Command).c_str()), 0);
    const std::string Theirs = Capture(std::string(PythonDump) + " '" + Dir.FileUtf8("out.zip") + "'");
    ASSERT_FALSE(Theirs.empty());
    EXPECT_EQ(OurDump(Dir.File(u"out.zip")), Theirs);
    ++Ran;
  }
  EXPECT_GE(Ran, 2);
}

// A directory large enough to grow the index several times, from Python's zipfile with
// non-ASCII names: every name is found at its position, under ASCII case changes only.
TEST(CompactDirectory, LookupsInALargePeerArchive) {
  if (!HaveTool("python3")) GTEST_SKIP() << "python3 missing";
  test::TTempDir Dir;
  const std::string Path = Dir.FileUtf8("many.zip");
  ASSERT_EQ(std::system(("python3 -c 'import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                         "  for i in range(20000): z.writestr(\"D\\u00e9j\\u00e0-%d/F%05d.Txt\" % (i % 7, i), b\"\")' '" +
                         Path + "'")
                            .c_str()),
            0);
  TFileStream File(Utf8ToUtf16(Path), fmOpenRead | fmShareDenyWrite);
  TAWDirManager D(&File, false, nullptr);
  D.LoadDir();
  ASSERT_EQ(D.CDir.Count(), 20000);
  struct Case {
    const char16_t* Name;
    int32_t Found;
  };
  const Case Cases[] = {
      {u"D\u00e9j\u00e0-0/F00000.Txt", 0},
      {u"d\u00e9j\u00e0-0/f00000.txt", 0},       // ASCII letters fold
      {u"D\u00c9J\u00c0-4/F12345.TXT", -1},      // non-ASCII ones do not
      {u"D\u00e9j\u00e0-4/F12345.TXT", 12345},
      {u"D\u00e9j\u00e0-0/F19999.txt", 19999},
      {u"D\u00e9j\u00e0-1/F19999.txt", -1},      // right file, wrong folder
      {u"D\u00e9j\u00e0-0\\F19999.txt", -1},     // "\" is not "/"
  };
  for (const Case& C : Cases) {
    int32_t No = 99;
    EXPECT_EQ(D.CDir.FileExists(C.Name, No), C.Found >= 0) << Utf16ToUtf8(C.Name);
    EXPECT_EQ(No, C.Found) << Utf16ToUtf8(C.Name);
  }
  for (int32_t i = 0; i < 20000; i += 997) {
    int32_t No = -1;
    EXPECT_TRUE(D.CDir.FileExists(AWString(D.CDir.GetItemPtr(i)->Name()), No));
    EXPECT_EQ(No, i);
  }
}
#endif

// Copies own their text and Zip64 values: they stay whole after the directory is cleared, and
// changing the copy leaves the directory alone.
TEST(CompactDirectory, CopiesOutliveTheirDirectory) {
  TAWDirArray A;
  A.SetCount(2);
  const uint8_t Extra[] = {0x55, 0x54, 0x05, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x01, 0x00, 0x08, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  A.SetItemData(0, u"\u00c4rger/\U0001F600.txt", "Kommentar \xc3\xbc", Extra, sizeof Extra);
  A.GetItemPtr(0)->CentralDir.relOffsetLH = Zip64Marker32;
  A.GetItemPtr(0)->MutableZip64ExtInfo().relOffsetLH = 0x100000000;
  A.SetItemData(1, u"b", "", nullptr, 0);
  TDirItem Copy = A.GetItem(0);
  A.GetItemPtr(0)->SetComment("changed");
  A.Clear();
  EXPECT_EQ(Copy.Name(), u"\u00c4rger/\U0001F600.txt");
  EXPECT_EQ(Copy.Comment(), "Kommentar \xc3\xbc");
  EXPECT_EQ(Hex({reinterpret_cast<const char*>(Copy.ExtraField().data()), Copy.ExtraField().size()}),
            Hex({reinterpret_cast<const char*>(Extra), sizeof Extra}));
  EXPECT_EQ(Copy.ExtraFields().size(), 2u);
  EXPECT_EQ(Copy.LocalHeaderOffset(), 0x100000000);
  // A moved-from item is empty, not dangling.
  TDirItem Moved = std::move(Copy);
  EXPECT_TRUE(Copy.Name().empty());
  EXPECT_EQ(Moved.Comment(), "Kommentar \xc3\xbc");
}

// Extra fields as stored: well-formed ones unchanged, a block that runs past the field cut to
// it, left-over bytes too few for a block header dropped.
TEST(CompactDirectory, ExtraFieldsAreKeptWellFormed) {
  struct Case {
    const char* What;
    std::string Raw;
    std::string Stored;
  };
  const std::string UT("UT\x05\x00\x01\x02\x03\x04\x05", 9);
  const Case Cases[] = {
      {"empty", "", ""},
      {"one block", UT, UT},
      {"an empty block", std::string("\x01\x02\x00\x00", 4), std::string("\x01\x02\x00\x00", 4)},
      {"block past the end", std::string("\x66\x66\x64\x00" "ab", 6), std::string("\x66\x66\x02\x00" "ab", 6)},
      {"three bytes left over", UT + "xyz", UT},
      {"size past the end after a good block", UT + std::string("\x01\x00\xff\xff", 4),
       UT + std::string("\x01\x00\x00\x00", 4)},
  };
  for (const Case& C : Cases) {
    TAWDirArray A;
    A.SetCount(1);
    A.SetItemData(0, u"n", "", reinterpret_cast<const uint8_t*>(C.Raw.data()), C.Raw.size());
    const TDirItem& It = *A.GetItemPtr(0);
    EXPECT_EQ(Hex({reinterpret_cast<const char*>(It.ExtraField().data()), It.ExtraField().size()}), Hex(C.Stored))
        << C.What;
    EXPECT_EQ(IsWellFormedExtraField(reinterpret_cast<const uint8_t*>(C.Raw.data()), C.Raw.size()), C.Raw == C.Stored)
        << C.What;
  }
}

// Random appends, renames, replacements and deletions against a plain list of names; after
// every step each name (and a changed-case form of it, and one name never used) is looked up.
TEST(CompactDirectory, IndexFollowsEveryChange) {
  std::mt19937 Rng(17);
  const AWString Stems[] = {u"a", u"\u00c4", u"\u00e4", u"Dir/", u"\u65e5", u"\U0001F600", u"x.TXT"};
  int Serial = 0;
  auto FreshName = [&] {
    AWString N = Stems[Rng() % 7] + AsciiToAW(std::to_string(Serial++));
    if (Rng() % 2) N += Stems[Rng() % 7];
    return N;
  };
  TAWDirArray A;
  std::vector<AWString> Model;
  for (int Step = 0; Step < 3000; ++Step) {
    const int32_t Count = A.Count();
    const unsigned Op = Count < 50 ? 0 : Rng() % 6;
    if (Op <= 1 || Op == 4) {  // append, by either path loading uses
      const AWString N = FreshName();
      A.SetCount(Count + 1);
      if (Op != 1)
        A.SetItemData(Count, N, "c", nullptr, 0);
      else
        A.SetItemName(Count, N);
      Model.push_back(N);
    } else if (Op == 2) {  // rename
      const int32_t I = static_cast<int32_t>(Rng() % Count);
      const AWString N = FreshName();
      A.SetItemName(I, N);
      Model[static_cast<size_t>(I)] = N;
    } else if (Op == 3) {  // replace by position
      const int32_t I = static_cast<int32_t>(Rng() % Count);
      TDirItem It;
      It.SetName(FreshName());
      A.SetItem(I, It);
      Model[static_cast<size_t>(I)] = AWString(It.Name());
    } else {  // delete
      const int32_t I = static_cast<int32_t>(Rng() % Count);
      A.DeleteItem(I);
      Model.erase(Model.begin() + I);
    }
    if (Step % 97 != 0 && Step < 2990) continue;
    ASSERT_EQ(A.Count(), static_cast<int32_t>(Model.size()));
    for (size_t i = 0; i < Model.size(); ++i) {
      ASSERT_EQ(A.GetItemPtr(static_cast<int32_t>(i))->Name(), Model[i]) << "step " << Step;
      AWString Upper = Model[i];
      for (char16_t& C : Upper)
        if (C >= u'a' && C <= u'z') C = static_cast<char16_t>(C - 32);
      int32_t No = -1;
      EXPECT_TRUE(A.FileExists(Upper, No)) << "step " << Step;
      EXPECT_EQ(No, static_cast<int32_t>(i)) << "step " << Step;
    }
    int32_t No = 0;
    EXPECT_FALSE(A.FileExists(u"never-used", No));
  }
}

// Equal names: the one indexed last is found, and removing it uncovers the other.
TEST(CompactDirectory, EqualNamesNewestFirst) {
  struct Step {
    const char* What;
    std::function<void(TAWDirArray&)> Do;
    const char16_t* Lookup;
    int32_t Found;
  };
  const Step Steps[] = {
      {"appended in order", [](TAWDirArray&) {}, u"b", 2},
      {"renamed to an equal name", [](TAWDirArray& A) { A.SetItemName(0, u"\u00fcB"); }, u"\u00fcb", 0},
      {"older one still there", [](TAWDirArray&) {}, u"\u00fcB", 0},
      {"newest renamed away", [](TAWDirArray& A) { A.SetItemName(0, u"z"); }, u"\u00fcb", 3},
      {"replaced by position", [](TAWDirArray& A) { A.SetItem(3, TDirItem()); }, u"\u00fcb", -1},
      {"deleting renumbers", [](TAWDirArray& A) { A.DeleteItem(0); }, u"B", 1},
  };
  TAWDirArray A;
  A.SetCount(4);
  for (const char16_t* N : {u"a", u"b", u"B", u"\u00fcb"}) A.SetItemName(A.IndexedCount(), N);
  for (const Step& S : Steps) {
    S.Do(A);
    int32_t No = 99;
    A.FileExists(S.Lookup, No);
    EXPECT_EQ(No, S.Found) << S.What;
  }
}

}  // namespace
}  // namespace arkwell
