// SafeEntryPath: every way an entry name could reach outside the destination folder, and the
// ordinary names it must leave alone.
#include <gtest/gtest.h>

#include "engine/archiver/safe_entry_path.h"
#include "platform/text.h"

namespace arkwell {
namespace {

TEST(SafeEntryPath, Table) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Expected;
  };
  const TCase Cases[] = {
      // Ordinary names keep their shape, with "\" between folders.
      {u"a.txt", u"a.txt"},
      {u"docs/a.txt", u"docs\\a.txt"},
      {u"docs\\sub\\a.txt", u"docs\\sub\\a.txt"},
      {u"docs/", u"docs\\"},
      {u"logs/2024:01.txt", u"logs\\2024:01.txt"},
      {u"a..b/..c/d..", u"a..b\\..c\\d.."},
      {u".hidden", u".hidden"},
      {u"caf\u00E9/\u65E5\u672C.txt", u"caf\u00E9\\\u65E5\u672C.txt"},
      // Parent and current folder components are dropped wherever they are.
      {u"../x", u"x"},
      {u"..\\..\\x", u"x"},
      {u"a/../../x", u"a\\x"},
      {u"a/./b/../c", u"a\\b\\c"},
      {u"./x", u"x"},
      // Absolute names lose their root.
      {u"/abs/x", u"abs\\x"},
      {u"\\abs\\x", u"abs\\x"},
      {u"///x", u"x"},
      // Drives, also drive-relative and after a leading separator.
      {u"C:\\x", u"x"},
      {u"c:/x", u"x"},
      {u"C:x", u"x"},
      {u"/C:/x", u"x"},
      {u"C:\\D:\\x", u"x"},
      {u"a/C:/x", u"a\\C:\\x"},
      // UNC and device prefixes lose server and share.
      {u"\\\\server\\share\\x", u"x"},
      {u"//server/share/dir/x", u"dir\\x"},
      {u"\\\\?\\C:\\x", u"x"},
      {u"\\\\.\\PhysicalDrive0", u""},
      {u"\\\\server", u""},
      // Control characters go; NUL would otherwise cut the name short at the system.
      {u"ctl\x01name", u"ctlname"},
      {u"tab\there\x7F", u"tabhere"},
      // Nothing left: the caller skips the entry.
      {u"", u""},
      {u"..", u""},
      {u"../", u""},
      {u"/", u""},
      {u"C:", u""},
      {u"C:\\", u""},
      {u"\x01", u""},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Utf16ToUtf8(SafeEntryPath(C.Name, false)), Utf16ToUtf8(C.Expected))
        << "name: " << Utf16ToUtf8(C.Name);
}

// On Windows a device name would send the entry to a device ("NUL" swallows it, "COM1" writes
// to a port) and a ":" would hide it in a stream of another file.
TEST(SafeEntryPath, WindowsRulesKeepEntriesInFilesOfTheirOwn) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Windows;
  };
  const TCase Cases[] = {
      {u"con", u"_con"},
      {u"CON.txt", u"_CON.txt"},
      {u"dir/nul.tar.gz", u"dir\\_nul.tar.gz"},
      {u"aux/file", u"_aux\\file"},
      {u"Lpt1 .log", u"_Lpt1 .log"},
      {u"com9", u"_com9"},
      {u"COM\u00B9", u"_COM\u00B9"},
      {u"conin$", u"_conin$"},
      {u"CONOUT$.x", u"_CONOUT$.x"},
      {u"a.txt:hidden", u"a.txt_hidden"},
      {u"logs/2024:01.txt", u"logs\\2024_01.txt"},
      {u"C:\\nul", u"_nul"},
      {u"a/C:/x", u"a\\C_\\x"},
      // Near misses stay as they are.
      {u"console", u"console"},
      {u"com10", u"com10"},
      {u"com0", u"com0"},
      {u"lpt", u"lpt"},
      {u"x.con", u"x.con"},
      {u"nul_", u"nul_"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Utf16ToUtf8(SafeEntryPath(C.Name, true)), Utf16ToUtf8(C.Windows)) << "name: " << Utf16ToUtf8(C.Name);
    // Elsewhere these are ordinary names.
    const AWString Elsewhere = SafeEntryPath(C.Name, false);
    if (AWString(C.Name).find(u':') == AWString::npos) {
      AWString Expected = C.Name;
      for (char16_t& Ch : Expected)
        if (Ch == u'/') Ch = u'\\';
      EXPECT_EQ(Utf16ToUtf8(Elsewhere), Utf16ToUtf8(Expected)) << "name: " << Utf16ToUtf8(C.Name);
    }
  }
}

TEST(SafeEntryPath, EmbeddedNulIsNotATerminator) {
  const std::u16string Name(u"a\0../b", 6);
  EXPECT_EQ(SafeEntryPath(Name, false), u"a..\\b");
  EXPECT_EQ(SafeEntryPath(Name, true), u"a_..\\b");
}

// What differs between the two rule sets: only "." and ".." are the folder itself or its parent
// elsewhere, while Windows strips trailing dots and spaces (so "..." would be the folder too,
// and as a file's own name it becomes "___" instead of vanishing);
// and the characters Windows refuses in names become "_" there, as ":" does, so that the entry
// still lands in a file of its own instead of failing.
TEST(SafeEntryPath, DotsAndReservedCharactersByRules) {
  struct TCase {
    const char16_t* Name;
    const char16_t* Elsewhere;
    const char16_t* Windows;
  };
  const TCase Cases[] = {
      {u"...", u"...", u"___"},
      {u"dir/. .", u"dir\\. .", u"dir\\___"},
      {u"....txt", u"....txt", u"....txt"},
      {u"a/.../x", u"a\\...\\x", u"a\\x"},
      {u"a/.. /x", u"a\\.. \\x", u"a\\x"},
      {u"a/. ./x", u"a\\. .\\x", u"a\\x"},
      {u"..../", u"....\\", u""},
      {u"../...", u"...", u"___"},
      {u"./.", u"", u""},
      {u"\u00f1and\u00fa/.../\u00e9", u"\u00f1and\u00fa\\...\\\u00e9", u"\u00f1and\u00fa\\\u00e9"},
      {u"a<b>c\"d|e?f*g.txt", u"a<b>c\"d|e?f*g.txt", u"a_b_c_d_e_f_g.txt"},
      {u"\u00bfqu\u00e9?/\u00abd\u00eda\u00bb|*.txt", u"\u00bfqu\u00e9?\\\u00abd\u00eda\u00bb|*.txt",
       u"\u00bfqu\u00e9_\\\u00abd\u00eda\u00bb__.txt"},
      {u"\u65e5\u672c?.txt", u"\u65e5\u672c?.txt", u"\u65e5\u672c_.txt"},
      {u"a\"b/", u"a\"b\\", u"a_b\\"},
      {u"?:/x", u"?:\\x", u"__\\x"},
      {u"C:\\a?b", u"a?b", u"a_b"},
      {u"ctl\x01name", u"ctlname", u"ctl_name"},
      {u"tab\there\x7F", u"tabhere", u"tab_here_"},
      {u"\x01", u"", u"_"},
      {u"con?", u"con?", u"con_"},
  };
  for (const auto& C : Cases) {
    EXPECT_EQ(Utf16ToUtf8(SafeEntryPath(C.Name, false)), Utf16ToUtf8(C.Elsewhere)) << "name: " << Utf16ToUtf8(C.Name);
    EXPECT_EQ(Utf16ToUtf8(SafeEntryPath(C.Name, true)), Utf16ToUtf8(C.Windows)) << "name: " << Utf16ToUtf8(C.Name);
  }
}

}  // namespace
}  // namespace arkwell
