// TRuntimeDialog: a modal dialog whose controls are created at run time in pixels, on top of
// the system's dialog manager (Tab, Enter for the default button, Esc for IDCANCEL). The
// programs' windows and the prompts are built with it.
#pragma once

#include <windows.h>

#include <string>

#include "platform/aw_types.h"

namespace arkwell::win32 {

inline const wchar_t* W(const AWString& S) { return reinterpret_cast<const wchar_t*>(S.c_str()); }
inline AWString FromW(const wchar_t* P) {
  return AWString(reinterpret_cast<const char16_t*>(P));
}

// The window text of a control as UTF-16.
AWString GetText(HWND Control);

class TRuntimeDialog {
 public:
  virtual ~TRuntimeDialog();

  // Shows the dialog modally over Owner (nullptr: a top-level window with a task-bar button)
  // and returns the code passed to End, or -1 when it could not be created.
  INT_PTR ShowModal(HWND Owner, const AWString& Caption);

 protected:
  // Creates the controls; the window exists and has its caption.
  virtual void OnCreate() = 0;
  // A control's notification; true when handled.
  virtual bool OnCommand(int Id, int Code) = 0;
  // Other messages; return true with Result set to handle them.
  virtual bool OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

  // A child control at pixel bounds (96 dpi values, scaled to the screen), in tab order of
  // creation, using the dialog's font.
  HWND AddControl(const wchar_t* Class, const AWString& Text, DWORD Style, int Id, int Left,
                  int Top, int Width, int Height, DWORD ExStyle = 0);
  // The same at device pixels, for layouts measured at run time.
  HWND AddControlPx(const wchar_t* Class, const AWString& Text, DWORD Style, int Id, int Left,
                    int Top, int Width, int Height, DWORD ExStyle = 0);
  // Sets the client area (pixels at 96 dpi) and centres the window on its monitor's work area.
  void SetClientSize(int Width, int Height) { SetClientSizePx(Scale(Width), Scale(Height)); }
  void SetClientSizePx(int Width, int Height);
  void SetFont(HFONT Font) { FFont = Font; }
  HFONT Font() const { return FFont; }
  int Scale(int Pixels) const { return MulDiv(Pixels, FDpi, 96); }
  void End(INT_PTR Code) { EndDialog(FWnd, Code); }
  HWND Handle() const { return FWnd; }
  HWND Item(int Id) const { return GetDlgItem(FWnd, Id); }

 private:
  static INT_PTR CALLBACK Proc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);

  HWND FWnd = nullptr;
  HFONT FFont = nullptr;
  int FDpi = 96;
};

// "MS Sans Serif", 8 points (height -11 at 96 dpi); owned by the caller.
HFONT CreateWindowFont();

// Pumps pending messages of the calling thread, giving Dialog's keys to the dialog manager.
void ProcessPendingMessages(HWND Dialog);

}  // namespace arkwell::win32
