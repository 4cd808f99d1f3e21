// Extraction targets: a pending file has no entry name until committed and leaves nothing when
// dropped; committing replaces a file or a link itself, never what a link points to; folders
// below the destination are made, and a link among them is refused.
#include "platform/extract_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/exceptions.h"
#include "platform/file_stream.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/support/temp_dir.h"

namespace arkwell {
namespace {

namespace fs = std::filesystem;
using test::ReadFileBytes;
using test::TTempDir;
using test::WriteFileBytes;

// The names in a folder, links included, as UTF-8.
std::set<std::string> NamesIn(const AWString& Folder) {
  std::set<std::string> Names;
  for (const auto& E : fs::directory_iterator(fs::path(ToSystemPath(Folder))))
    Names.insert(Utf16ToUtf8(E.path().filename().u16string()));
  return Names;
}

void Write(TPendingFile& P, const std::string& Bytes) {
  P.File().WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

TEST(ExtractTarget, PendingFilesTakeTheirNameOnlyWhenCommitted) {
  TTempDir Dir;
  TTargetFolder Folder(Dir.Path(), u"n\u00e9w\\d\u00eaep");
  const AWString Where = Folder.Path();
  {
    TPendingFile Dropped(Folder, u"dropped.txt");
    Write(Dropped, "never named");
    // Nothing under the entry's name while it is written.
    EXPECT_EQ(Folder.Kind(u"dropped.txt"), TTargetKind::None);
  }
  EXPECT_TRUE(NamesIn(Where).empty());

  struct TCase {
    const char* What;
    const char16_t* Name;
    const char* Old;  // nullptr: nothing there before
    bool Replace;
    bool Committed;
  };
  const TCase Cases[] = {
      {"a new file", u"\u65b0\u3057\u3044.txt", nullptr, false, true},
      {"an existing file replaced", u"old.txt", "old", true, true},
      {"an existing file kept without Replace", u"kept.txt", "kept", false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    if (C.Old) WriteFileBytes(ToSystemPath(Where + C.Name), C.Old);
    TPendingFile P(Folder, C.Name);
    Write(P, "new bytes");
    if (C.Committed) {
      P.Commit(C.Replace);
      EXPECT_EQ(ReadFileBytes(ToSystemPath(Where + C.Name)), "new bytes");
    } else {
      EXPECT_THROW(P.Commit(C.Replace), EFCreateError);
      EXPECT_EQ(ReadFileBytes(ToSystemPath(Where + C.Name)), C.Old);
    }
  }
  // Only the entries' names: no temporary file stayed.
  EXPECT_EQ(NamesIn(Where), (std::set<std::string>{"\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84.txt", "old.txt", "kept.txt"}));
  EXPECT_EQ(Folder.Kind(u"old.txt"), TTargetKind::File);
  EXPECT_EQ(TTargetFolder(Dir.Path(), u"").Kind(u"n\u00e9w"), TTargetKind::Folder);
}

#ifndef _WIN32
// Links are made with POSIX calls; under Wine the same cases run through kelvane.exe
// (tests/e2e/cli_links.sh).
TEST(ExtractTarget, LinksAreNeverFollowed) {
  TTempDir Dir;
  const fs::path Root(Dir.Path()), Outside = Root / "outside";
  fs::create_directories(Outside / "dir");
  fs::create_directories(Root / "dest" / "real");
  WriteFileBytes((Outside / "target.txt").u16string(), "outside");
  fs::create_symlink(Outside / "dir", Root / "dest" / "sub");
  fs::create_symlink(Outside / "target.txt", Root / "dest" / "file.txt");
  fs::create_symlink(Outside / "none.txt", Root / "dest" / "dangling.txt");
  const AWString Dest = (Root / "dest").u16string();

  // A link as a part of the folder, first or deeper, is refused with a reason that says so.
  fs::create_symlink(Outside / "dir", Root / "dest" / "real" / "inner");
  for (const char16_t* Relative : {u"sub", u"sub\\deeper", u"real\\inner\\x"}) {
    try {
      TTargetFolder F(Dest, Relative);
      ADD_FAILURE() << "no refusal for " << Utf16ToUtf8(Relative);
    } catch (const EFCreateError& E) {
      EXPECT_NE(E.Reason().find(u"link"), AWString::npos) << Utf16ToUtf8(E.Reason());
    }
  }
  EXPECT_TRUE(fs::is_empty(Outside / "dir"));
  // ".." would climb out without any link.
  EXPECT_THROW(TTargetFolder(Dest, u"real\\..\\..\\outside"), EFCreateError);

  TTargetFolder Folder(Dest, u"");
  EXPECT_EQ(Folder.Kind(u"file.txt"), TTargetKind::Link);
  EXPECT_EQ(Folder.Kind(u"dangling.txt"), TTargetKind::Link);
  EXPECT_EQ(Folder.Kind(u"sub"), TTargetKind::Link);
  for (const char16_t* Name : {u"file.txt", u"dangling.txt"}) {
    TPendingFile P(Folder, Name);
    Write(P, "inside");
    P.Commit(true);
    EXPECT_EQ(Folder.Kind(Name), TTargetKind::File);
  }
  EXPECT_EQ(ReadFileBytes((Outside / "target.txt").u16string()), "outside");
  EXPECT_FALSE(fs::exists(Outside / "none.txt"));
}
#endif

}  // namespace
}  // namespace arkwell
