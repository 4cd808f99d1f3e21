// The rules applied to a name confirmed in a file dialog, and filter parsing.
#include "builder/file_dialog.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/paths.h"
#include "platform/text.h"

namespace arkwell::test {
namespace {

// The filter alternates description and pattern, separated by |, so each pair becomes one item and
// a trailing description without a pattern is dropped.
TEST(FileDialog, ParseFilterSplitsPairs) {
  const auto Items = ParseFilter(u"ZIP archives (*.ZIP)|*.ZIP|All (*.*)|*.*");
  ASSERT_EQ(Items.size(), 2u);
  EXPECT_EQ(Items[0].Description, u"ZIP archives (*.ZIP)");
  EXPECT_EQ(Items[0].Pattern, u"*.ZIP");
  EXPECT_EQ(Items[1].Pattern, u"*.*");
  EXPECT_TRUE(ParseFilter(u"").empty());
  EXPECT_EQ(ParseFilter(u"Lonely description").size(), 0u);
}

TEST(FileDialog, ResolveAppliesDefaultExtensionAndExistenceRules) {
  // D is an absolute folder with its delimiter, and typed names that are not absolute are resolved
  // inside it.
  const AWString D = ExpandFileName(u"base") + AWString(1, PathDelim);  // the dialog's folder
  const AWString Missing = ExpandFileName(u"missing-folder") + AWString(1, PathDelim);
  const std::set<AWString> Files = {D + u"old.FXC", D + u"kelvane", D + u"data.ZIP"};
  auto Exists = [&](const AWString& N) { return Files.count(N) > 0; };
  // Only D itself, without its delimiter, exists as a folder, so any name under Missing fails the
  // path check.
  auto DirExists = [&](const AWString& N) { return N + AWString(1, PathDelim) == D; };

  struct TCase {
    const char* What;
    TFileDialogKind Kind;
    AWString DefaultExt;
    uint32_t Options;
    AWString Typed;
    TFileChoice::TVerdict Verdict;
    AWString FileName;
  };
  // Saving asks before replacing a file and needs the folder to exist; opening also needs the file
  // itself to exist.
  const uint32_t Save = ofOverwritePrompt | ofPathMustExist;
  const uint32_t Open = ofPathMustExist | ofFileMustExist;
  // Save adds the default extension to a name without one; open first takes the name as typed and
  // tries it with the extension only when that file is missing, and even a refused name is
  // reported with the extension added.
  const TCase Cases[] = {
      {"save: no extension gets .FXC", TFileDialogKind::Save, u".FXC", Save, u"setup",
       TFileChoice::Accept, D + u"setup.FXC"},
      {"save: an extension stays", TFileDialogKind::Save, u".FXC", Save, u"setup.exe",
       TFileChoice::Accept, D + u"setup.exe"},
      {"save: absolute name", TFileDialogKind::Save, u".FXC", Save, D + u"abs",
       TFileChoice::Accept, D + u"abs.FXC"},
      {"save: existing file asks", TFileDialogKind::Save, u".FXC", Save, u"old",
       TFileChoice::AskOverwrite, D + u"old.FXC"},
      {"save: missing folder", TFileDialogKind::Save, u".FXC", Save, Missing + u"x",
       TFileChoice::PathNotFound, Missing + u"x.FXC"},
      {"open: existing name without extension", TFileDialogKind::Open, u".EXE", Open,
       u"kelvane", TFileChoice::Accept, D + u"kelvane"},
      {"open: extension as fallback", TFileDialogKind::Open, u".ZIP", Open, u"data",
       TFileChoice::Accept, D + u"data.ZIP"},
      {"open: missing file", TFileDialogKind::Open, u".ZIP", Open, u"nothing",
       TFileChoice::FileNotFound, D + u"nothing.ZIP"},
      {"open: no default extension", TFileDialogKind::Open, u"", Open, u"kelvane",
       TFileChoice::Accept, D + u"kelvane"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.What);
    TFileDialog Dialog;
    Dialog.Kind = C.Kind;
    Dialog.DefaultExt = C.DefaultExt;
    Dialog.Options = C.Options;
    Dialog.InitialDir = D;
    const TFileChoice Choice = ResolveFileChoice(Dialog, C.Typed, Exists, DirExists);
    EXPECT_EQ(Choice.Verdict, C.Verdict);
    // The names are compared as UTF-8 so that a mismatch prints readable paths.
    EXPECT_EQ(Utf16ToUtf8(Choice.FileName), Utf16ToUtf8(C.FileName));
    // A message comes only with a verdict other than Accept.
    EXPECT_EQ(Choice.Message.empty(), C.Verdict == TFileChoice::Accept);
  }
}

}  // namespace
}  // namespace arkwell::test
