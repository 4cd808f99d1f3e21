// The password dialog: client area 180 x 63 dialog units, label, masked edit, OK, Cancel and
// Skip all; 11 units taller with the wrong-password line on top.
#include "ui/fltk/password_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

#include "platform/text.h"
#include "ui/fltk/dialog_button.h"
#include "engine/core/prompts.h"

namespace arkwell::fltk {

namespace {

// Upper bound, in pixels, on widening the dialog to fit the notice.
constexpr int MaxNoticeDialogWidth = 640;

// Windows' MulDiv: Number * Numerator / Denominator rounded half away from zero.
int MulDiv(int Number, int Numerator, int Denominator) {
  // The 64-bit product cannot overflow, and adding or subtracting Half rounds away from zero:
  // MulDiv(5, 7, 4) = (35 + 2) / 4 = 9, while MulDiv(11, 7, 4) = 79 / 4 = 19.
  const long long P = static_cast<long long>(Number) * Numerator;
  const long long Half = Denominator / 2;
  return static_cast<int>(P >= 0 ? (P + Half) / Denominator : (P - Half) / Denominator);
}

TDialogUnits MeasureDialogUnits() {
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The horizontal base is the width of the 52 letters divided by 52 (integer division); the
  // vertical base is the font height.
  const int Width = static_cast<int>(fl_width(Letters));
  return {Width / 52, fl_height()};
}

struct TPasswordState {
  Fl_Window* Window = nullptr;
  bool Ok = false;
  bool SkipAll = false;
};

void OkPressed(Fl_Widget*, void* Data) {
  auto* S = static_cast<TPasswordState*>(Data);
  S->Ok = true;
  S->Window->hide();
}

void CancelPressed(Fl_Widget*, void* Data) {
  auto* S = static_cast<TPasswordState*>(Data);
  S->Ok = false;
  S->Window->hide();
}

void SkipAllPressed(Fl_Widget*, void* Data) {
  auto* S = static_cast<TPasswordState*>(Data);
  S->Ok = false;
  S->SkipAll = true;
  S->Window->hide();
}

}  // namespace

// X scales by cx/4 and Y by cy/8: with cx = 7, 180 units are 315 pixels, and with cy = 14, 63
// units are 110.
int TDialogUnits::X(int DU) const { return MulDiv(DU, cx, 4); }
int TDialogUnits::Y(int DU) const { return MulDiv(DU, cy, 8); }

TPasswordDialogResult RunPasswordDialog(const AWString& Caption, const AWString& Label,
                                        const AWString& Notice) {
  const TDialogUnits U = MeasureDialogUnits();
  const std::string CaptionUtf8 = Utf16ToUtf8(Caption);
  const std::string LabelUtf8 = Utf16ToUtf8(Label);
  const std::string NoticeUtf8 = Utf16ToUtf8(Notice);
  // With a notice, every row below shifts down by 11 dialog units.
  const int Top = Notice.empty() ? 0 : 11;
  // The notice names the entry: the dialog widens for a long name, up to a bound.
  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  const int NoticeW = Notice.empty() ? 0 : static_cast<int>(fl_width(NoticeUtf8.c_str())) + 2;
  // The width is at least 180 units. The notice plus 16 units of margin can widen it, but only up
  // to 640 pixels; a longer notice is clipped by its box's FL_ALIGN_CLIP.
  const int ClientW = std::max(U.X(180), std::min(NoticeW + U.X(16), MaxNoticeDialogWidth));

  TPasswordState State;
  auto Window = std::make_unique<Fl_Window>(ClientW, U.Y(63 + Top));
  State.Window = Window.get();
  Window->copy_label(CaptionUtf8.c_str());
  Window->set_modal();
  // Closing the window acts as Cancel, so SkipAll stays false.
  Window->callback(CancelPressed, &State);  // close box and Esc

  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  if (!Notice.empty()) {
    auto* Line = new Fl_Box(U.X(8), U.Y(8), ClientW - U.X(16), fl_height());
    Line->copy_label(NoticeUtf8.c_str());
    Line->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
    Line->labelcolor(FL_DARK_RED);
  }
  auto* Text = new Fl_Box(U.X(8), U.Y(8 + Top), static_cast<int>(fl_width(LabelUtf8.c_str())) + 2,
                          fl_height());
  Text->copy_label(LabelUtf8.c_str());
  Text->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);

  auto* Edit = new Fl_Secret_Input(U.X(8), U.Y(19 + Top), U.X(164), U.Y(12));
  Edit->maximum_size(static_cast<int>(MaxPasswordLength));

  // OK is the default button, so Enter in the edit field presses it.
  auto* Ok = new TDefaultButton(U.X(11), U.Y(41 + Top), U.X(50), U.Y(14), "OK");
  Ok->callback(OkPressed, &State);
  auto* Cancel = new TDialogButton(U.X(65), U.Y(41 + Top), U.X(50), U.Y(14), "Cancel");
  Cancel->callback(CancelPressed, &State);
  Cancel->shortcut(FL_Escape);
  auto* SkipAll = new TDialogButton(U.X(119), U.Y(41 + Top), U.X(50), U.Y(14), "Skip all");
  SkipAll->callback(SkipAllPressed, &State);

  Window->end();
  Window->position((Fl::w() - Window->w()) / 2, (Fl::h() - Window->h()) / 2);
  Window->show();
  // The focus goes to the edit field so typing starts there at once.
  Edit->take_focus();
  while (Window->shown()) Fl::wait();

  TPasswordDialogResult Result;
  Result.SkipAll = State.SkipAll;
  // Text is set only for OK, copying exactly size() bytes from the widget.
  if (State.Ok) Result.Text = std::string(Edit->value(), static_cast<size_t>(Edit->size()));
  // The widget's buffer held the secret: overwrite it before the widget goes away.
  std::string Blank(static_cast<size_t>(Edit->size()), ' ');
  // The buffer is overwritten with as many spaces as the password had, then emptied.
  Edit->value(Blank.c_str());
  Edit->value("");
  return Result;
}

}  // namespace arkwell::fltk
