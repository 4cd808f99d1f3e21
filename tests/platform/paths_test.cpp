// Path helpers: drives, folders, names, extensions and separators, with both separators.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"

namespace arkwell {
namespace {

// Converts to UTF-8 so gtest can print mismatches readably.
std::string U8(const AWString& S) { return Utf16ToUtf8(S); }

TEST(Paths, SplittingTable) {
  struct Case {
    const char16_t* Path;
    const char16_t* Drive;
    const char16_t* FilePath;
    const char16_t* Dir;
    const char16_t* Name;
    const char16_t* Ext;
  };
  // Notable cases: the root keeps its separator in the folder ("C:\\"), and a network path's drive
  // is "\\\\server\\share". A colon makes a drive only right after one letter, so "a:b/c" has one
  // and "logs/2024:01.txt" does not. A leading-dot name is all extension, and "name." has "." as
  // its extension.
  const Case Cases[] = {
      {u"C:\\dir\\file.txt", u"C:", u"C:\\dir\\", u"C:\\dir", u"file.txt", u".txt"},
      {u"C:\\file.txt", u"C:", u"C:\\", u"C:\\", u"file.txt", u".txt"},
      {u"c:file", u"c:", u"c:", u"c:", u"file", u""},
      {u"dir/sub\\name.tar.gz", u"", u"dir/sub\\", u"dir/sub", u"name.tar.gz", u".gz"},
      {u"\\\\server\\share\\f.zip", u"\\\\server\\share", u"\\\\server\\share\\", u"\\\\server\\share",
       u"f.zip", u".zip"},
      {u"/usr/lib/x", u"", u"/usr/lib/", u"/usr/lib", u"x", u""},
      {u"/x", u"", u"/", u"/", u"x", u""},
      {u"dir.d/noext", u"", u"dir.d/", u"dir.d", u"noext", u""},
      {u"name.", u"", u"", u"", u"name.", u"."},
      {u".profile", u"", u"", u"", u".profile", u".profile"},
      {u"dir/", u"", u"dir/", u"dir", u"", u""},
      {u"", u"", u"", u"", u"", u""},
      {u"a:b/c", u"a:", u"a:b/", u"a:b", u"c", u""},
      {u"logs/2024:01.txt", u"", u"logs/", u"logs", u"2024:01.txt", u".txt"},
  };
  // Every path goes through all five splitters, and each result must match its column.
  for (const auto& C : Cases) {
    const AWString P = C.Path;
    SCOPED_TRACE(U8(P));
    EXPECT_EQ(U8(ExtractFileDrive(P)), U8(C.Drive));
    EXPECT_EQ(U8(ExtractFilePath(P)), U8(C.FilePath));
    EXPECT_EQ(U8(ExtractFileDir(P)), U8(C.Dir));
    EXPECT_EQ(U8(ExtractFileName(P)), U8(C.Name));
    EXPECT_EQ(U8(ExtractFileExt(P)), U8(C.Ext));
  }
}

TEST(Paths, ChangeFileExt) {
  struct Case {
    const char16_t* Path;
    const char16_t* Ext;
    const char16_t* Expected;
  };
  // An empty extension removes only the last one ("a.tar.gz" becomes "a.tar"). A dot in a folder
  // name is never taken as the extension.
  const Case Cases[] = {
      {u"a\\b.zip", u".exe", u"a\\b.exe"},
      {u"a.d\\b", u".exe", u"a.d\\b.exe"},
      {u"a.tar.gz", u"", u"a.tar"},
      {u"dir/b.zip", u"", u"dir/b"},
  };
  for (const auto& C : Cases) EXPECT_EQ(U8(ChangeFileExt(C.Path, C.Ext)), U8(C.Expected)) << U8(C.Path);
}

TEST(Paths, TrailingDelimiters) {
  // `PathDelim` is the platform's own separator, added when a name has none.
  const AWString D(1, PathDelim);
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"dir"), u"dir" + D);
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"dir\\"), u"dir\\");
  EXPECT_EQ(IncludeTrailingPathDelimiter(u"dir/"), u"dir/");
  // An empty folder is the current one, never the root.
  EXPECT_EQ(IncludeTrailingPathDelimiter(u""), u"");

  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"dir\\"), u"dir");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"dir/"), u"dir");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"dir"), u"dir");
  // A root keeps its separator, because dropping it would turn the root into a relative or
  // drive-only path.
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"/"), u"/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u"C:\\"), u"C:\\");
  EXPECT_EQ(ExcludeTrailingPathDelimiter(u""), u"");

  // Both slashes are separators, and the drive colon is not.
  EXPECT_TRUE(IsPathDelimiter(u'\\'));
  EXPECT_TRUE(IsPathDelimiter(u'/'));
  EXPECT_FALSE(IsPathDelimiter(u':'));
}

TEST(Paths, SystemFormAndExpansion) {
#ifdef _WIN32
  EXPECT_EQ(ToSystemPath(u"a\\b/c"), u"a\\b\\c");
  EXPECT_EQ(U8(ExpandFileName(u"C:\\a\\.\\b\\c\\..\\d")), "C:\\a\\b\\d");
  EXPECT_EQ(U8(ExpandFileName(u"C:/a/b")), "C:\\a\\b");
#else
  // Entry names carry Windows separators; the system must see folders, not one long name.
  EXPECT_EQ(ToSystemPath(u"a\\b/c"), u"a/b/c");
  // Expansion drops ".", merges doubled slashes and resolves ".." against the preceding folder.
  EXPECT_EQ(U8(ExpandFileName(u"/a/./b//c/../d")), "/a/b/d");
  EXPECT_EQ(U8(ExpandFileName(u"\\a\\b\\..\\c")), "/a/c");
  EXPECT_EQ(U8(ExpandFileName(u"/a/..")), "/");
  // ".." at the root stays at the root.
  EXPECT_EQ(U8(ExpandFileName(u"/../..")), "/");
#endif
  // Relative names are resolved against the current folder, after ".." cancels "x".
  const AWString Cwd = IncludeTrailingPathDelimiter(GetCurrentDir());
  EXPECT_EQ(U8(ExpandFileName(u"x\\..\\y")), U8(Cwd + u"y"));
  EXPECT_EQ(U8(ExpandFileName(u"y")), U8(Cwd + u"y"));
}

}  // namespace
}  // namespace arkwell
