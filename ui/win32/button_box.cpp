// RunButtonBox: a message box with any set of buttons (the system's own box has no
// four-button or Abort/Ignore form), laid out from the measured text.
#include <windows.h>

#include <algorithm>

#include "ui/win32/runtime_dialog.h"
#include "ui/win32/win32_prompts.h"

namespace arkwell::win32 {

namespace {

constexpr int FirstButtonId = 100;

class TButtonBox : public TRuntimeDialog {
 public:
  TButtonBox(const AWString& Text, TBoxIcon Icon, const std::vector<AWString>& Buttons)
      : FText(Text), FIcon(Icon), FButtons(Buttons) {}

 protected:
  void OnCreate() override {
    // These are 96-dpi sizes passed through Scale. At 144 dpi, Margin 11 becomes 17 and a button
    // becomes 113 by 35 pixels.
    const int Margin = Scale(11), Gap = Scale(6), ButtonW = Scale(75), ButtonH = Scale(23);
    const int IconSize = GetSystemMetrics(SM_CXICON);
    // The text wraps at about two thirds of the screen, as the system's boxes do.
    RECT R{0, 0, GetSystemMetrics(SM_CXSCREEN) * 2 / 3, 0};
    HDC Dc = GetDC(Handle());
    HGDIOBJ Old = SelectObject(Dc, Font());
    // DT_CALCRECT only measures: R.right and R.bottom come back as the size of the wrapped text
    // within the width limit.
    DrawTextW(Dc, W(FText), -1, &R, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(Dc, Old);
    ReleaseDC(Handle(), Dc);

    const int TextLeft = Margin + IconSize + Margin;
    // Text shorter than the icon is centred against it below. With three buttons at 96 dpi, RowW =
    // 3 * 75 + 2 * 6 = 237, so the client area is at least 237 + 22 = 259 pixels wide.
    const int TextH = std::max<int>(R.bottom, IconSize);
    const int Count = static_cast<int>(FButtons.size());
    const int RowW = Count * ButtonW + (Count - 1) * Gap;
    const int ClientW = std::max<int>(TextLeft + R.right + Margin, RowW + 2 * Margin);
    const int ButtonsTop = Margin + TextH + Margin;

    // Any icon other than Error or Information shows the question mark.
    const wchar_t* IconId = FIcon == TBoxIcon::Error         ? IDI_ERROR
                            : FIcon == TBoxIcon::Information ? IDI_INFORMATION
                                                             : IDI_QUESTION;
    // Buttons first: they are the tab stops, in order, the first one the default.
    int X = (ClientW - RowW) / 2;
    for (int I = 0; I < Count; ++I, X += ButtonW + Gap)
      AddControlPx(L"BUTTON", FButtons[I],
                   WS_TABSTOP | (I == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON),
                   FirstButtonId + I, X, ButtonsTop, ButtonW, ButtonH);
    HWND IconCtl = AddControlPx(L"STATIC", u"", SS_ICON, -1, Margin, Margin, IconSize, IconSize);
    SendMessageW(IconCtl, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IconId)), 0);
    AddControlPx(L"STATIC", FText, SS_LEFT | SS_NOPREFIX, -1, TextLeft,
                 Margin + (TextH - R.bottom) / 2, R.right, R.bottom);
    // Makes Enter press the first button.
    SendMessageW(Handle(), DM_SETDEFID, FirstButtonId, 0);
    SetClientSizePx(ClientW, ButtonsTop + ButtonH + Margin);
    MessageBeep(FIcon == TBoxIcon::Error ? MB_ICONERROR : MB_ICONQUESTION);
  }

  bool OnCommand(int Id, int) override {
    // Esc and the close box both send IDCANCEL; -1 can never be a button index.
    if (Id == IDCANCEL) {
      End(-1);
      return true;
    }
    if (Id >= FirstButtonId && Id < FirstButtonId + static_cast<int>(FButtons.size())) {
      End(Id - FirstButtonId);
      return true;
    }
    return false;
  }

 private:
  AWString FText;
  TBoxIcon FIcon;
  std::vector<AWString> FButtons;
};

}  // namespace

int RunButtonBox(const AWString& Title, const AWString& Text, TBoxIcon Icon,
                 const std::vector<AWString>& Buttons) {
  TButtonBox Box(Text, Icon, Buttons);
  // The box is owned by the active window, if there is one; the result is the pressed button's
  // index or -1.
  return static_cast<int>(Box.ShowModal(GetActiveWindow(), Title));
}

}  // namespace arkwell::win32
