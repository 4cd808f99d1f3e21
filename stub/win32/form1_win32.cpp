// TForm1View on Win32: the fixed 471 x 137 window ("MS Sans Serif" 8 pt, single border,
// centred), Extraer as the default button (Enter) and Salir as the cancel button (Esc), the
// shell's folder browser, and the current entry with a progress bar while extracting.
#include "stub/win32/form1_win32.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "platform/text.h"
#include "stub/form1_view.h"
#include "stub/command_line.h"
#include "stub/umain.h"
#include "ui/win32/runtime_dialog.h"
#include "ui/win32/win32_prompts.h"

namespace arkwell {

namespace {

// Resource ids of stub/win32/kelvane.rc.
constexpr int IconMain = 1;
constexpr int IconCheck = 101;
constexpr int IconCross = 102;

enum : int {
  idExtract = IDOK,  // Enter anywhere in the window
  idExit = IDCANCEL, // Esc and the close box
  idPath = 1001,
  idSelectDestPath,
  idOverwrite,
  idCurrentFile,
  idProgress,
};

constexpr int ClientWidth = 471;
constexpr int ClientHeight = 137;

HICON LoadSmallIcon(int Id) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Id),
                                       IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

constexpr char16_t CheckCaption[] = u"Sobreescribir archivos existentes";

// A check box as wide as its caption needs: a substitute for "MS Sans Serif" may be wider.
void WidenToText(HWND Control, const AWString& Text) {
  HDC Dc = GetDC(Control);
  HGDIOBJ Old = SelectObject(Dc, reinterpret_cast<HFONT>(SendMessageW(Control, WM_GETFONT, 0, 0)));
  SIZE Size{};
  GetTextExtentPoint32W(Dc, win32::W(Text), static_cast<int>(Text.size()), &Size);
  SelectObject(Dc, Old);
  ReleaseDC(Control, Dc);
  RECT R;
  GetWindowRect(Control, &R);
  const int Need = Size.cx + GetSystemMetrics(SM_CXMENUCHECK) + 8;
  if (Need > R.right - R.left)
    SetWindowPos(Control, nullptr, 0, 0, Need, R.bottom - R.top, SWP_NOMOVE | SWP_NOZORDER);
}

class TForm1Win32 : public TForm1View, public win32::TRuntimeDialog {
 public:
  TForm1Win32() : FFont(win32::CreateWindowFont()) { SetFont(FFont); }
  ~TForm1Win32() override {
    if (FFont) DeleteObject(FFont);
    for (HICON I : {FCheck, FCross})
      if (I) DestroyIcon(I);
  }

  void Attach(TForm1& Form) { FForm = &Form; }

  AWString PathText() const override { return win32::GetText(Item(idPath)); }
  void SetPathText(const AWString& Value) override {
    SetWindowTextW(Item(idPath), win32::W(Value));
  }
  bool OverwriteChecked() const override {
    return SendMessageW(Item(idOverwrite), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  // The window keeps the system's look; the folder is only where a skin would be read.
  void SetSkinFolder(const AWString&) override {}

  std::optional<AWString> SelectFolder(const AWString& Title) override {
    BROWSEINFOW Bi{};
    Bi.hwndOwner = Handle();
    Bi.lpszTitle = win32::W(Title);
    Bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_NONEWFOLDERBUTTON;
    PIDLIST_ABSOLUTE List = SHBrowseForFolderW(&Bi);
    if (!List) return std::nullopt;
    wchar_t Path[MAX_PATH + 1] = {};
    const BOOL Ok = SHGetPathFromIDListW(List, Path);
    CoTaskMemFree(List);
    if (!Ok || !*Path) return std::nullopt;
    return win32::FromW(Path);
  }

  void ExtractionStarted() override {
    // A disabled control keeps no focus: Salir takes it, so that Esc and Enter still reach
    // the window and cancel the run.
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(idExit)), TRUE);
    SendMessageW(Handle(), DM_SETDEFID, idExit, 0);
    for (int Id : {idExtract, idPath, idSelectDestPath, idOverwrite})
      EnableWindow(Item(Id), FALSE);
    SendMessageW(Item(idProgress), PBM_SETPOS, 0, 0);
    SetWindowTextW(Item(idCurrentFile), L"");
    ShowWindow(Item(idProgress), SW_SHOW);
    ShowWindow(Item(idCurrentFile), SW_SHOW);
    win32::ProcessPendingMessages(Handle());
  }

  void ExtractionEnded() override {
    for (int Id : {idExtract, idPath, idSelectDestPath, idOverwrite})
      EnableWindow(Item(Id), TRUE);
    SendMessageW(Handle(), DM_SETDEFID, idExtract, 0);
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(idExtract)), TRUE);
    ShowWindow(Item(idProgress), SW_HIDE);
    ShowWindow(Item(idCurrentFile), SW_HIDE);
  }

  void ShowProgress(const AWString& FileName, double Overall) override {
    if (FileName != FShownFile) {
      FShownFile = FileName;
      SetWindowTextW(Item(idCurrentFile), win32::W(FileName));
    }
    const int Pos = static_cast<int>(Overall < 0 ? 0 : Overall > 100 ? 100 : Overall);
    SendMessageW(Item(idProgress), PBM_SETPOS, Pos, 0);
    win32::ProcessPendingMessages(Handle());
  }

  // The report in a box, and on standard error when the program was started with one.
  void ShowSummary(const AWString& Text, bool Troubled) override {
    HANDLE Err = GetStdHandle(STD_ERROR_HANDLE);
    if (Err && Err != INVALID_HANDLE_VALUE && GetFileType(Err) != FILE_TYPE_UNKNOWN) {
      const std::string Utf8 = Utf16ToUtf8(Text);
      DWORD Written = 0;
      WriteFile(Err, Utf8.data(), static_cast<DWORD>(Utf8.size()), &Written, nullptr);
    }
    const AWString Shown =
        Text.empty() || Text.back() != u'\n' ? Text : Text.substr(0, Text.size() - 1);
    win32::RunButtonBox(StubApplicationTitle, Shown,
                        Troubled ? win32::TBoxIcon::Error : win32::TBoxIcon::Information, {u"OK"});
  }

  void Close() override { End(0); }

  void SetCaption(const AWString& Caption) override { SetWindowTextW(Handle(), win32::W(Caption)); }
  void SetOverwriteChecked(bool Checked) override {
    SendMessageW(Item(idOverwrite), BM_SETCHECK, Checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  bool AskYesNo(const AWString& Text) override {
    return win32::RunButtonBox(win32::GetText(Handle()), Text, win32::TBoxIcon::Question, {u"S\u00ED", u"No"}) == 0;
  }
  bool ShowLicense(const AWString& Text) override;
  void HideWindow() override {
    ShowWindow(Handle(), SW_HIDE);
    win32::ProcessPendingMessages(Handle());
  }
  void ShowFolder(const AWString& Folder) override {
    ShellExecuteW(nullptr, L"explore", win32::W(Folder), nullptr, nullptr, SW_SHOWNORMAL);
  }

 protected:
  void OnCreate() override {
    // Created in tab order: Extraer, Salir, the folder edit, "...", the check box.
    HWND Extract = AddControl(L"BUTTON", u"Extraer", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON,
                              idExtract, 264, 104, 75, 25);
    HWND Exit = AddControl(L"BUTTON", u"Salir", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, idExit,
                           137, 104, 75, 25);
    AddControl(L"EDIT", u"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, idPath, 8, 32, 418, 21,
               WS_EX_CLIENTEDGE);
    AddControl(L"BUTTON", u"...", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, idSelectDestPath, 432,
               30, 25, 25);
    HWND Check = AddControl(L"BUTTON", CheckCaption, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX,
                            idOverwrite, 8, 64, 177, 17);
    WidenToText(Check, CheckCaption);
    AddControl(L"STATIC", u"Selecionar folder destino", SS_LEFT | SS_NOPREFIX, -1, 8, 8, 160, 13);
    // Shown only while extracting, in the free band above the buttons.
    HWND Current = AddControl(L"STATIC", u"", SS_LEFT | SS_NOPREFIX | SS_PATHELLIPSIS,
                              idCurrentFile, 8, 84, 455, 14);
    HWND Progress = AddControl(PROGRESS_CLASSW, u"", 0, idProgress, 264, 64, 199, 15);
    SendMessageW(Progress, PBM_SETRANGE32, 0, 100);
    ShowWindow(Current, SW_HIDE);
    ShowWindow(Progress, SW_HIDE);

    FCheck = LoadSmallIcon(IconCheck);
    FCross = LoadSmallIcon(IconCross);
    SendMessageW(Extract, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(FCheck));
    SendMessageW(Exit, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(FCross));
    HINSTANCE Self = GetModuleHandleW(nullptr);
    SendMessageW(Handle(), WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(Self, MAKEINTRESOURCEW(IconMain))));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadSmallIcon(IconMain)));
    SendMessageW(Handle(), DM_SETDEFID, idExtract, 0);
    SetClientSize(ClientWidth, ClientHeight);

    FForm->Run(&TForm1::FormCreate);
    // A declined message or license ends the program before the window shows.
    if (!FForm->Introduce()) End(0);
  }

  bool OnCommand(int Id, int Code) override {
    if (Code != BN_CLICKED && Id != IDOK && Id != IDCANCEL) return false;
    switch (Id) {
      case idExtract:
        // Enter during a run reaches here through the message pump: one run at a time.
        if (!FForm->Extracting()) FForm->Run(&TForm1::bnExtractClick);
        return true;
      case idExit:
        // Salir, Esc or the close box: during a run they cancel it.
        FForm->Run(&TForm1::bnExitClick);
        return true;
      case idSelectDestPath:
        if (!FForm->Extracting()) FForm->Run(&TForm1::bnSelectDestPathClick);
        return true;
      default:
        return false;
    }
  }

 private:
  HFONT FFont;
  HICON FCheck = nullptr, FCross = nullptr;
  TForm1* FForm = nullptr;
  AWString FShownFile;
};

// The license in a read-only, scrolling edit, with Acepto and No acepto (the default: Enter
// alone accepts nothing).
class TLicenseDialog : public win32::TRuntimeDialog {
 public:
  explicit TLicenseDialog(const AWString& Text) : FText(Text), FFont(win32::CreateWindowFont()) { SetFont(FFont); }
  ~TLicenseDialog() override {
    if (FFont) DeleteObject(FFont);
  }

 protected:
  void OnCreate() override {
    AddControl(L"STATIC", u"Lea el acuerdo de licencia:", SS_LEFT | SS_NOPREFIX, -1, 8, 8, 400, 14);
    // An edit control wants CR LF between lines.
    AWString Shown;
    for (char16_t C : FText) {
      if (C == u'\n' && (Shown.empty() || Shown.back() != u'\r')) Shown += u'\r';
      Shown += C;
    }
    AddControl(L"EDIT", Shown, WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 1001, 8, 26,
               464, 300, WS_EX_CLIENTEDGE);
    AddControl(L"BUTTON", u"Acepto", WS_TABSTOP | BS_PUSHBUTTON, idAccept, 306, 336, 80, 25);
    HWND Decline = AddControl(L"BUTTON", u"No acepto", WS_TABSTOP | BS_DEFPUSHBUTTON, IDCANCEL, 392, 336, 80, 25);
    SendMessageW(Handle(), DM_SETDEFID, IDCANCEL, 0);
    SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Decline), TRUE);
    SetClientSize(480, 369);
  }
  bool OnCommand(int Id, int) override {
    if (Id != idAccept && Id != IDCANCEL && Id != IDOK) return false;
    End(Id == idAccept ? 1 : 0);
    return true;
  }

 private:
  static constexpr int idAccept = 1002;
  AWString FText;
  HFONT FFont;
};

bool TForm1Win32::ShowLicense(const AWString& Text) {
  TLicenseDialog D(Text);
  return D.ShowModal(Handle(), u"Licencia") == 1;
}

}  // namespace

int RunWin32Stub(const AWString& ExecutableFile) {
  SetDefaultPrompts(std::make_unique<win32::TWin32Prompts>(StubApplicationTitle));
  TForm1Win32 View;
  TForm1 Form(View, ExecutableFile);
  View.Attach(Form);
  return View.ShowModal(nullptr, Form1Caption) < 0 ? keOtherError : Form.ExitCode();
}

}  // namespace arkwell
