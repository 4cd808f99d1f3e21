// Filter parsing and the checks a file dialog runs on the confirmed name.
#include "builder/file_dialog.h"

#include "platform/paths.h"

namespace arkwell {

// Splits at every bar, keeping empty pieces, then pairs the pieces in order; for example "ZIP
// (*.ZIP)|*.ZIP" gives one item, and an empty Filter gives one empty piece and so no items.
std::vector<TFilterItem> ParseFilter(const AWString& Filter) {
  std::vector<AWString> Parts;
  size_t Start = 0;
  // The <= lets the text after the last bar become a piece even when it is empty; Start passes
  // size() only after that final push, which ends the loop.
  while (Start <= Filter.size()) {
    size_t Bar = Filter.find(u'|', Start);
    if (Bar == AWString::npos) Bar = Filter.size();
    Parts.push_back(Filter.substr(Start, Bar - Start));
    Start = Bar + 1;
  }
  std::vector<TFilterItem> Items;
  // Pieces are taken two at a time, so an odd last piece has no partner: "A|a|B" gives only the
  // pair (A, a).
  for (size_t I = 0; I + 1 < Parts.size(); I += 2) Items.push_back({Parts[I], Parts[I + 1]});
  return Items;
}

namespace {

// Absolute means starting with a path delimiter or carrying a drive part.
bool IsAbsolute(const AWString& Path) {
  if (!Path.empty() && IsPathDelimiter(Path[0])) return true;
  return !ExtractFileDrive(Path).empty();
}

}  // namespace

AWString ExpandTypedName(const AWString& Folder, const AWString& Typed) {
  // With no Folder, a relative name goes to ExpandFileName as typed.
  if (IsAbsolute(Typed) || Folder.empty()) return ExpandFileName(Typed);
  return ExpandFileName(IncludeTrailingPathDelimiter(Folder) + Typed);
}

TFileChoice ResolveFileChoice(const TFileDialog& Dialog, const AWString& Typed,
                              const std::function<bool(const AWString&)>& FileExists,
                              const std::function<bool(const AWString&)>& DirectoryExists) {
  TFileChoice Choice;
  AWString Name = ExpandTypedName(Dialog.InitialDir, Typed);

  // Only the last path component is checked, so a dot in a folder name does not count as an
  // extension.
  const bool NoExtension = ExtractFileExt(ExtractFileName(Name)).empty();
  if (NoExtension && !Dialog.DefaultExt.empty()) {
    // An open dialog takes an existing file as named; the extension is only a fallback.
    if (Dialog.Kind == TFileDialogKind::Save || !FileExists(Name)) Name += Dialog.DefaultExt;
  }
  Choice.FileName = Name;

  const AWString Dir = ExtractFileDir(Name);
  // Tested first, so a missing folder is reported as such even when the file must exist too; a
  // bare name has an empty Dir and skips this test.
  if ((Dialog.Options & (ofPathMustExist | ofFileMustExist)) && !Dir.empty() &&
      !DirectoryExists(Dir)) {
    Choice.Verdict = TFileChoice::PathNotFound;
    Choice.Message = Name + u"\nPath does not exist.\nCheck the path and try again.";
  } else if ((Dialog.Options & ofFileMustExist) && !FileExists(Name)) {
    Choice.Verdict = TFileChoice::FileNotFound;
    Choice.Message = Name + u"\nFile not found.\nCheck the file name and try again.";
  } else if (Dialog.Kind == TFileDialogKind::Save && (Dialog.Options & ofOverwritePrompt) &&
             FileExists(Name)) {
    // Only one verdict is set, in the order of the branches; when none applies, Accept stays with
    // an empty Message.
    Choice.Verdict = TFileChoice::AskOverwrite;
    Choice.Message = Name + u" already exists.\nDo you want to replace it?";
  }
  return Choice;
}

}  // namespace arkwell
