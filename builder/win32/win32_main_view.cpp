// TfmMainView on Win32: the fixed window ("MS Sans Serif" 8 pt, single border, centred), its two
// edits, the target list beside the stub row and four buttons in tab order, the build button as the default
// (Enter) and the exit button as the cancel button (Esc), check and cross glyphs, the icon.
#include "builder/win32/win32_main_view.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "builder/main_unit.h"
#include "ui/win32/runtime_dialog.h"
#include "ui/win32/win32_prompts.h"

namespace arkwell {

namespace {

// Resource ids of builder/win32/vostrel.rc.
constexpr int IconMain = 1;
constexpr int IconCheck = 101;
constexpr int IconCross = 102;

enum : int {
  idArcName = 1001,
  idChooseArchive,
  idStubName,
  idChooseStub,
  idTarget,
  idProgress,
  idMakeSFX = IDOK,   // Enter anywhere in the window
  idExit = IDCANCEL,  // Esc and the close box
};

HICON LoadSmallIcon(int Id) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(Id),
                                       IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
}

class TWin32MainView : public TfmMainView, public win32::TRuntimeDialog {
 public:
  TWin32MainView() : FFont(win32::CreateWindowFont()) { SetFont(FFont); }
  ~TWin32MainView() override {
    if (FFont) DeleteObject(FFont);
    for (HICON I : {FCheck, FCross})
      if (I) DestroyIcon(I);
  }

  void Attach(TfmMain& Main) { FLogic = &Main; }

  AWString ArcNameText() const override { return win32::GetText(Item(idArcName)); }
  void SetArcNameText(const AWString& Text) override { SetText(idArcName, Text); }
  AWString StubNameText() const override { return win32::GetText(Item(idStubName)); }
  void SetStubNameText(const AWString& Text) override { SetText(idStubName, Text); }
  void SetTargetItems(const std::vector<AWString>& Items, int Selected) override {
    HWND List = Item(idTarget);
    SendMessageW(List, CB_RESETCONTENT, 0, 0);
    for (const AWString& I : Items) SendMessageW(List, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(win32::W(I)));
    SendMessageW(List, CB_SETCURSEL, static_cast<WPARAM>(Selected), 0);
  }
  int TargetIndex() const override { return static_cast<int>(SendMessageW(Item(idTarget), CB_GETCURSEL, 0, 0)); }
  bool Execute(TFileDialog& Dialog) override { return ExecuteWin32FileDialog(Dialog, Handle()); }
  void ShowMessage(const AWString& Title, const AWString& Text) override {
    MessageBoxW(Handle(), win32::W(Text), win32::W(Title), MB_OK | MB_ICONINFORMATION);
  }
  void ShowError(const AWString& Title, const AWString& Message) override {
    win32::ShowErrorBox(Title, Message);
  }
  void Close() override { End(0); }
  // The bar takes the buttons' place; the text goes to the caption, as the bar holds none.
  void ShowProgress(const AWString& Text, int Percent) override {
    if (!FBusy) {
      FBusy = true;
      for (int Id : {idMakeSFX, idExit}) ShowWindow(Item(Id), SW_HIDE);
      ShowWindow(Item(idProgress), SW_SHOW);
    }
    SendMessageW(Item(idProgress), PBM_SETPOS, static_cast<WPARAM>(Percent), 0);
    SetWindowTextW(Handle(), win32::W(TfmMain::Caption + u" - " + Text));
    win32::ProcessPendingMessages(Handle());
  }
  void HideProgress() override {
    if (!FBusy) return;
    FBusy = false;
    ShowWindow(Item(idProgress), SW_HIDE);
    for (int Id : {idMakeSFX, idExit}) ShowWindow(Item(Id), SW_SHOW);
    SetWindowTextW(Handle(), win32::W(TfmMain::Caption));
  }

 protected:
  void OnCreate() override {
    using B = TfmMain::TBounds;
    auto Edit = [&](int Id, const B& R) {
      AddControl(L"EDIT", u"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, Id, R.Left, R.Top,
                 R.Width, R.Height, WS_EX_CLIENTEDGE);
    };
    auto Button = [&](int Id, const B& R, const AWString& Text, DWORD Kind) {
      return AddControl(L"BUTTON", Text, WS_TABSTOP | WS_GROUP | Kind, Id, R.Left, R.Top,
                        R.Width, R.Height);
    };
    // Created in tab order; the labels take no focus.
    Edit(idArcName, TfmMain::ArcNameBounds);
    Button(idChooseArchive, TfmMain::bnChooseArchiveBounds, TfmMain::BrowseCaption, BS_PUSHBUTTON);
    Edit(idStubName, TfmMain::StubNameBounds);
    Button(idChooseStub, TfmMain::bnChooseStubBounds, TfmMain::BrowseCaption, BS_PUSHBUTTON);
    const B& T = TfmMain::cbTargetBounds;
    // A drop-down list's height includes its open list: room for every target.
    AddControl(L"COMBOBOX", u"", WS_TABSTOP | WS_GROUP | WS_VSCROLL | CBS_DROPDOWNLIST, idTarget, T.Left, T.Top,
               T.Width, T.Height * 7);
    HWND Make = Button(idMakeSFX, TfmMain::bnMakeSFXBounds, TfmMain::MakeSFXCaption,
                       BS_DEFPUSHBUTTON);
    HWND Exit = Button(idExit, TfmMain::bnExitBounds, TfmMain::ExitCaption, BS_PUSHBUTTON);
    const B& P = TfmMain::ProgressBounds;
    ShowWindow(AddControl(PROGRESS_CLASSW, u"", 0, idProgress, P.Left, P.Top, P.Width, P.Height), SW_HIDE);
    for (const auto& [R, Text] : {std::pair{TfmMain::Label1Bounds, TfmMain::Label1Caption},
                                  std::pair{TfmMain::Label2Bounds, TfmMain::Label2Caption}})
      // Labels size themselves to their text, so the text may run past the stored width.
      AddControl(L"STATIC", Text, SS_LEFT | SS_NOPREFIX, -1, R.Left, R.Top, R.Width + 40,
                 R.Height);

    FCheck = LoadSmallIcon(IconCheck);
    FCross = LoadSmallIcon(IconCross);
    SendMessageW(Make, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(FCheck));
    SendMessageW(Exit, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(FCross));
    HINSTANCE Self = GetModuleHandleW(nullptr);
    SendMessageW(Handle(), WM_SETICON, ICON_BIG,
                 reinterpret_cast<LPARAM>(LoadIconW(Self, MAKEINTRESOURCEW(IconMain))));
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL,
                 reinterpret_cast<LPARAM>(LoadSmallIcon(IconMain)));
    SendMessageW(Handle(), DM_SETDEFID, idMakeSFX, 0);
    SetClientSize(TfmMain::ClientWidth, TfmMain::ClientHeight);

    FLogic->HandleEvent([this] { FLogic->FormCreate(); });
  }

  bool OnCommand(int Id, int Code) override {
    if (Id == idTarget && Code == CBN_SELCHANGE) {
      if (!FBusy) FLogic->HandleEvent([this] { FLogic->cbTargetChange(); });
      return true;
    }
    if (Code != BN_CLICKED && Id != IDOK && Id != IDCANCEL) return false;
    // A build in progress runs to its end: Enter, Esc and the close box wait for it.
    if (FBusy) return true;
    switch (Id) {
      case idChooseArchive: FLogic->HandleEvent([this] { FLogic->bnChooseArchiveClick(); }); return true;
      case idChooseStub: FLogic->HandleEvent([this] { FLogic->bnChooseStubClick(); }); return true;
      case idMakeSFX: FLogic->HandleEvent([this] { FLogic->bnMakeSFXClick(); }); return true;
      case idExit: FLogic->HandleEvent([this] { FLogic->bnExitClick(); }); return true;
      default: return false;
    }
  }

 private:
  void SetText(int Id, const AWString& Text) { SetWindowTextW(Item(Id), win32::W(Text)); }

  HFONT FFont;
  HICON FCheck = nullptr, FCross = nullptr;
  TfmMain* FLogic = nullptr;
  bool FBusy = false;
};

}  // namespace

int RunWin32Builder(const AWString& ProgramFile) {
  TWin32MainView View;
  TfmMain Main(View, ProgramFile);
  View.Attach(Main);
  SetDefaultPrompts(std::make_unique<win32::TWin32Prompts>(Main.ApplicationTitle()));
  return View.ShowModal(nullptr, TfmMain::Caption) < 0 ? 1 : 0;
}

}  // namespace arkwell
