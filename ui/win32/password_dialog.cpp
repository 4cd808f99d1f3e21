// The password dialog: a small form built at run time (OK, Cancel, Skip all, and the
// wrong-password line on top when there is one), its layout in dialog units of its own
// font (cx = average width of A-Z a-z, cy = text height; x * cx / 4, y * cy / 8).
#include <windows.h>

#include "engine/core/prompts.h"
#include "ui/win32/runtime_dialog.h"
#include "ui/win32/win32_prompts.h"

namespace arkwell::win32 {

namespace {

constexpr int EditId = 100;
constexpr int SkipAllId = 101;
// Close codes of the dialog besides IDOK and IDCANCEL.
constexpr INT_PTR SkipAllCode = 1000;

class TPasswordDialog : public TRuntimeDialog {
 public:
  TPasswordDialog(const AWString& Label, const AWString& Notice) : FLabel(Label), FNotice(Notice) {}

  AWString Password;

 protected:
  void OnCreate() override {
    HDC Dc = GetDC(Handle());
    HGDIOBJ Old = SelectObject(Dc, Font());
    SIZE Letters{};
    GetTextExtentPoint32W(Dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52,
                          &Letters);
    TEXTMETRICW Tm{};
    GetTextMetricsW(Dc, &Tm);
    SIZE LabelSize{};
    GetTextExtentPoint32W(Dc, W(FLabel), static_cast<int>(FLabel.size()), &LabelSize);
    SelectObject(Dc, Old);
    ReleaseDC(Handle(), Dc);
    FCx = Letters.cx / 52;
    FCy = Tm.tmHeight;

    // The wrong-password line takes the top; everything else moves down by as much.
    const int Top = FNotice.empty() ? 0 : 11;
    if (!FNotice.empty())
      AddControlPx(L"STATIC", FNotice, SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, -1, X(8), Y(8),
                   X(164), LabelSize.cy);
    AddControlPx(L"STATIC", FLabel, SS_LEFT | SS_NOPREFIX, -1, X(8), Y(8 + Top), LabelSize.cx,
                 LabelSize.cy);
    HWND Edit = AddControlPx(L"EDIT", u"", WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL | ES_PASSWORD,
                             EditId, X(8), Y(19 + Top), X(164), Y(12), WS_EX_CLIENTEDGE);
    SendMessageW(Edit, EM_SETPASSWORDCHAR, L'*', 0);
    SendMessageW(Edit, EM_LIMITTEXT, MaxPasswordLength, 0);
    AddControlPx(L"BUTTON", u"OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, IDOK, X(11),
                 Y(41 + Top), X(50), Y(14));
    AddControlPx(L"BUTTON", u"Cancel", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, X(65), Y(41 + Top),
                 X(50), Y(14));
    AddControlPx(L"BUTTON", u"Skip all", WS_TABSTOP | BS_PUSHBUTTON, SkipAllId, X(119),
                 Y(41 + Top), X(50), Y(14));
    SetClientSizePx(X(180), Y(63 + Top));
  }

  bool OnCommand(int Id, int) override {
    if (Id == IDOK) {
      Password = GetText(Item(EditId));
      // The control's copy goes with the window; clear it first.
      SetWindowTextW(Item(EditId), L"");
      End(IDOK);
      return true;
    }
    if (Id == IDCANCEL) {
      End(IDCANCEL);
      return true;
    }
    if (Id == SkipAllId) {
      End(SkipAllCode);
      return true;
    }
    return false;
  }

 private:
  int X(int Units) const { return MulDiv(Units, FCx, 4); }
  int Y(int Units) const { return MulDiv(Units, FCy, 8); }

  AWString FLabel;
  AWString FNotice;
  int FCx = 6, FCy = 13;
};

}  // namespace

std::optional<AWString> RunPasswordDialog(const AWString& Caption, const AWString& Label,
                                          const AWString& Notice, bool& SkipAll) {
  TPasswordDialog D(Label, Notice);
  const INT_PTR Code = D.ShowModal(GetActiveWindow(), Caption);
  SkipAll = Code == SkipAllCode;
  if (Code != IDOK) return std::nullopt;
  return std::move(D.Password);
}

}  // namespace arkwell::win32
