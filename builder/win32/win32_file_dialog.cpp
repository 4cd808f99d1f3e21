// The builder's file dialogs through the common dialog library: title, "|"-separated filter,
// default extension (without its dot, as the system wants it), initial folder, options.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "builder/win32/win32_main_view.h"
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
  // Long paths fit; the preset name is cut if it would not.
  std::vector<wchar_t> File(32768, 0);
  const size_t N = std::min(Dialog.FileName.size(), File.size() - 1);
  std::copy(Dialog.FileName.begin(), Dialog.FileName.begin() + N, File.begin());
  const std::vector<wchar_t> Filter = SystemFilter(Dialog.Filter);
  AWString DefExt = Dialog.DefaultExt;
  if (!DefExt.empty() && DefExt[0] == u'.') DefExt.erase(0, 1);

  OPENFILENAMEW O{};
  O.lStructSize = sizeof O;
  O.hwndOwner = static_cast<HWND>(Owner);
  O.lpstrFilter = Filter.data();
  O.nFilterIndex = 1;
  O.lpstrFile = File.data();
  O.nMaxFile = static_cast<DWORD>(File.size());
  O.lpstrInitialDir = Dialog.InitialDir.empty() ? nullptr : win32::W(Dialog.InitialDir);
  O.lpstrTitle = Dialog.Title.empty() ? nullptr : win32::W(Dialog.Title);
  O.lpstrDefExt = DefExt.empty() ? nullptr : win32::W(DefExt);
  O.Flags = SystemFlags(Dialog.Options);
  const BOOL Ok = Dialog.Kind == TFileDialogKind::Save ? GetSaveFileNameW(&O) : GetOpenFileNameW(&O);
  if (!Ok) return false;
  Dialog.FileName = win32::FromW(File.data());
  return true;
}

}  // namespace arkwell
