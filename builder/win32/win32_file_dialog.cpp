// The builder's file dialogs through the common dialog library: title, "|"-separated filter,
// default extension, initial folder, options; a save keeps the default extension (.FXC) for
// a name typed without one.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "builder/win32/win32_main_view.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "ui/win32/runtime_dialog.h"

namespace arkwell {

namespace {

// "ZIP archives (*.ZIP)|*.ZIP" -> "ZIP archives (*.ZIP)\0*.ZIP\0\0".
std::vector<wchar_t> SystemFilter(const AWString& Filter) {
  std::vector<wchar_t> Out;
  for (const TFilterItem& I : ParseFilter(Filter)) {
    Out.insert(Out.end(), I.Description.begin(), I.Description.end());
    Out.push_back(0);
    Out.insert(Out.end(), I.Pattern.begin(), I.Pattern.end());
    Out.push_back(0);
  }
  Out.push_back(0);
  Out.push_back(0);
  return Out;
}

DWORD SystemFlags(uint32_t Options) {
  DWORD F = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (Options & ofHideReadOnly) F |= OFN_HIDEREADONLY;
  if (Options & ofPathMustExist) F |= OFN_PATHMUSTEXIST;
  if (Options & ofFileMustExist) F |= OFN_FILEMUSTEXIST;
  if (Options & ofEnableSizing) F |= OFN_ENABLESIZING;
  if (Options & ofOverwritePrompt) F |= OFN_OVERWRITEPROMPT;
  return F;
}

}  // namespace

bool ExecuteWin32FileDialog(TFileDialog& Dialog, void* Owner) {
  const bool Save = Dialog.Kind == TFileDialogKind::Save;
  const std::vector<wchar_t> Filter = SystemFilter(Dialog.Filter);
  AWString DefExt = Dialog.DefaultExt;
  if (!DefExt.empty() && DefExt[0] == u'.') DefExt.erase(0, 1);
  AWString Preset = Dialog.FileName;
  AWString InitialDir = Dialog.InitialDir;

  for (;;) {
    // Long paths fit; the preset name is cut if it would not.
    std::vector<wchar_t> File(32768, 0);
    const size_t N = std::min(Preset.size(), File.size() - 1);
    std::copy(Preset.begin(), Preset.begin() + N, File.begin());

    OPENFILENAMEW O{};
    O.lStructSize = sizeof O;
    O.hwndOwner = static_cast<HWND>(Owner);
    O.lpstrFilter = Filter.data();
    O.nFilterIndex = 1;
    O.lpstrFile = File.data();
    O.nMaxFile = static_cast<DWORD>(File.size());
    O.lpstrInitialDir = InitialDir.empty() ? nullptr : win32::W(InitialDir);
    O.lpstrTitle = Dialog.Title.empty() ? nullptr : win32::W(Dialog.Title);
    O.Flags = SystemFlags(Dialog.Options);
    if (Save) {
      // The system's save dialog would put the selected filter's extension (.EXE) on a bare
      // name instead of the default one, and ask about overwriting the bare name; both are
      // done here after it returns, with the default extension.
      O.Flags &= ~static_cast<DWORD>(OFN_OVERWRITEPROMPT);
      if (!GetSaveFileNameW(&O)) return false;
    } else {
      O.lpstrDefExt = DefExt.empty() ? nullptr : win32::W(DefExt);
      if (!GetOpenFileNameW(&O)) return false;
      Dialog.FileName = win32::FromW(File.data());
      return true;
    }

    const AWString Typed = win32::FromW(File.data());
    const TFileChoice Choice = ResolveFileChoice(
        Dialog, Typed, [](const AWString& F) { return FileExists(F); },
        [](const AWString& D) { return DirectoryExists(D); });
    if (Choice.Verdict == TFileChoice::Accept ||
        (Choice.Verdict == TFileChoice::AskOverwrite &&
         MessageBoxW(static_cast<HWND>(Owner), win32::W(Choice.Message), win32::W(Dialog.Title),
                     MB_YESNO | MB_ICONWARNING) == IDYES)) {
      Dialog.FileName = Choice.FileName;
      return true;
    }
    if (Choice.Verdict != TFileChoice::AskOverwrite)
      MessageBoxW(static_cast<HWND>(Owner), win32::W(Choice.Message), win32::W(Dialog.Title),
                  MB_OK | MB_ICONWARNING);
    // Back to the dialog with the name the user gave.
    Preset = ExtractFileName(Typed);
    InitialDir = ExtractFilePath(Typed);
  }
}

}  // namespace arkwell
