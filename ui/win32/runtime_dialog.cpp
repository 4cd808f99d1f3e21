// The in-memory dialog template and the window procedure behind TRuntimeDialog.
#include "ui/win32/runtime_dialog.h"

#include <vector>

namespace arkwell::win32 {

// N + 1 leaves room for the terminating null. The buffer is then cut to the count actually copied,
// so a failed call (0) gives an empty string.
AWString GetText(HWND Control) {
  const int N = GetWindowTextLengthW(Control);
  std::wstring Buffer(static_cast<size_t>(N) + 1, L'\0');
  const int Got = GetWindowTextW(Control, Buffer.data(), N + 1);
  Buffer.resize(Got > 0 ? static_cast<size_t>(Got) : 0);
  return AWString(Buffer.begin(), Buffer.end());
}

HFONT CreateWindowFont() {
  HDC Screen = GetDC(nullptr);
  const int Dpi = GetDeviceCaps(Screen, LOGPIXELSY);
  ReleaseDC(nullptr, Screen);
  // A negative height asks for that character height in pixels; 8 points at 120 dpi gives
  // -MulDiv(8, 120, 72) = -13.
  return CreateFontW(-MulDiv(8, Dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

void ProcessPendingMessages(HWND Dialog) {
  MSG Msg;
  while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is posted again so that the thread's main loop, not this pump, sees it and ends.
    if (Msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(Msg.wParam));
      return;
    }
    // Dialog's keys, such as Tab and Enter, go to the dialog manager and are not dispatched again.
    if (Dialog && IsDialogMessageW(Dialog, &Msg)) continue;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  }
}

TRuntimeDialog::~TRuntimeDialog() = default;

// The template has no controls and a zero position and size: OnCreate adds the controls, and
// SetClientSizePx sizes and centres the window. The 8-point font named here becomes the dialog's
// font unless SetFont set another first.
INT_PTR TRuntimeDialog::ShowModal(HWND Owner, const AWString& Caption) {
  // DLGTEMPLATE, no menu, the standard class, the caption, then the font (DS_SETFONT).
  std::vector<WORD> T(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
  auto* D = reinterpret_cast<DLGTEMPLATE*>(T.data());
  D->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  // Without an owner the dialog gets a task-bar button and a minimize box.
  D->dwExtendedStyle = Owner ? WS_EX_DLGMODALFRAME : WS_EX_APPWINDOW;
  if (!Owner) D->style |= WS_MINIMIZEBOX;
  T.push_back(0);  // menu
  T.push_back(0);  // class
  for (char16_t C : Caption) T.push_back(C);
  T.push_back(0);
  T.push_back(8);  // point size
  for (const wchar_t* F = L"MS Sans Serif"; *F; ++F) T.push_back(static_cast<WORD>(*F));
  T.push_back(0);
  // this is passed as the init parameter and reaches Proc as the LParam of WM_INITDIALOG.
  return DialogBoxIndirectParamW(GetModuleHandleW(nullptr),
                                 reinterpret_cast<DLGTEMPLATE*>(T.data()), Owner, Proc,
                                 reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK TRuntimeDialog::Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Messages that arrive before WM_INITDIALOG find no pointer yet and get FALSE, the default
  // handling.
  auto* Self = reinterpret_cast<TRuntimeDialog*>(GetWindowLongPtrW(Wnd, DWLP_USER));
  if (Msg == WM_INITDIALOG) {
    Self = reinterpret_cast<TRuntimeDialog*>(LParam);
    SetWindowLongPtrW(Wnd, DWLP_USER, LParam);
    Self->FWnd = Wnd;
    HDC Dc = GetDC(Wnd);
    // FDpi must be set before OnCreate runs, because Scale and AddControl depend on it.
    Self->FDpi = GetDeviceCaps(Dc, LOGPIXELSY);
    ReleaseDC(Wnd, Dc);
    if (!Self->FFont) Self->FFont = reinterpret_cast<HFONT>(SendMessageW(Wnd, WM_GETFONT, 0, 0));
    Self->OnCreate();
    // Focus was given to the first tab stop by OnCreate's controls' order.
    HWND First = GetNextDlgTabItem(Wnd, nullptr, FALSE);
    if (First) SetFocus(First);
    // Returns FALSE because focus was already set here; TRUE would let the system choose the
    // focus.
    return FALSE;
  }
  if (!Self) return FALSE;
  if (Msg == WM_COMMAND) return Self->OnCommand(LOWORD(WParam), HIWORD(WParam)) ? TRUE : FALSE;
  INT_PTR Result = 0;
  if (Self->OnMessage(Msg, WParam, LParam, Result)) {
    // A dialog procedure passes its result back through DWLP_MSGRESULT, and returning TRUE marks
    // the message as handled.
    SetWindowLongPtrW(Wnd, DWLP_MSGRESULT, Result);
    return TRUE;
  }
  return FALSE;
}

HWND TRuntimeDialog::AddControl(const wchar_t* Class, const AWString& Text, DWORD Style, int Id,
                                int Left, int Top, int Width, int Height, DWORD ExStyle) {
  return AddControlPx(Class, Text, Style, Id, Scale(Left), Scale(Top), Scale(Width),
                      Scale(Height), ExStyle);
}

HWND TRuntimeDialog::AddControlPx(const wchar_t* Class, const AWString& Text, DWORD Style,
                                  int Id, int Left, int Top, int Width, int Height,
                                  DWORD ExStyle) {
  // WS_CHILD and WS_VISIBLE are always added; a child window's id travels in the menu parameter.
  HWND C = CreateWindowExW(ExStyle, Class, W(Text), WS_CHILD | WS_VISIBLE | Style, Left, Top,
                           Width, Height, FWnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)),
                           GetModuleHandleW(nullptr), nullptr);
  if (C && FFont) SendMessageW(C, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  return C;
}

void TRuntimeDialog::SetClientSizePx(int Width, int Height) {
  RECT R{0, 0, Width, Height};
  const DWORD Style = static_cast<DWORD>(GetWindowLongPtrW(FWnd, GWL_STYLE));
  const DWORD ExStyle = static_cast<DWORD>(GetWindowLongPtrW(FWnd, GWL_EXSTYLE));
  // Converts the client rectangle into a window size for the current caption and frame styles,
  // then centres the window on the work area of its monitor, or of the primary monitor when it has
  // none.
  AdjustWindowRectEx(&R, Style, FALSE, ExStyle);
  const int W = R.right - R.left, H = R.bottom - R.top;
  MONITORINFO Mi{};
  Mi.cbSize = sizeof Mi;
  GetMonitorInfoW(MonitorFromWindow(FWnd, MONITOR_DEFAULTTOPRIMARY), &Mi);
  const RECT& A = Mi.rcWork;
  SetWindowPos(FWnd, nullptr, A.left + (A.right - A.left - W) / 2,
               A.top + (A.bottom - A.top - H) / 2, W, H, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace arkwell::win32
