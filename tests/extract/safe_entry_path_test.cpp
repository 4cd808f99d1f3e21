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
      {u"a/.../x", u"a\\x"},
      {u"a/.. /x", u"a\\x"},
      {u"a/. ./x", u"a\\x"},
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
    EXPECT_EQ(Utf16ToUtf8(SafeEntryPath(C.Name)), Utf16ToUtf8(C.Expected))
        << "name: " << Utf16ToUtf8(C.Name);
}

TEST(SafeEntryPath, EmbeddedNulIsRemovedNotATerminator) {
  const std::u16string Name(u"a\0../b", 6);
  EXPECT_EQ(SafeEntryPath(Name), u"a..\\b");
}

}  // namespace
}  // namespace arkwell
