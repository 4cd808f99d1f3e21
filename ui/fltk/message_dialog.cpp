// The modal message box: text measured with the dialog font, buttons centred under it.
#include "ui/fltk/message_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <memory>

#include "platform/text.h"
#include "ui/fltk/dialog_button.h"

namespace arkwell::fltk {

namespace {

// Layout sizes in pixels; MaxTextWidth is the widest the text column gets before it wraps.
constexpr int ButtonWidth = 75;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 6;
constexpr int Margin = 12;
constexpr int IconSize = 32;
constexpr int MaxTextWidth = 420;

// Shared by the button and window callbacks and the wait loop; Answer stays -1 unless a button
// sets it.
struct TDialogState {
  Fl_Window* Window = nullptr;
  int Answer = -1;
};

struct TButtonTag {
  TDialogState* State;
  int Index;
};

// Data is the pressed button's TButtonTag; hiding the window ends the wait loop in
// RunMessageDialog.
void ButtonPressed(Fl_Widget*, void* Data) {
  auto* Tag = static_cast<TButtonTag*>(Data);
  Tag->State->Answer = Tag->Index;
  Tag->State->Window->hide();
}

// The window callback (close box or Esc) forces -1 even if a button had set an answer.
void WindowClosed(Fl_Widget* W, void* Data) {
  auto* State = static_cast<TDialogState*>(Data);
  State->Answer = -1;
  W->hide();
}

}  // namespace

int RunMessageDialog(const TMessageDialog& Dialog) {
  const std::string Text = Utf16ToUtf8(Dialog.Text);
  const std::string Title = Utf16ToUtf8(Dialog.Title);

  fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
  int TextW = MaxTextWidth, TextH = 0;
  // Measuring with a start width of MaxTextWidth wraps at that width. The result is clamped to
  // 1..MaxTextWidth, and the height is at least the icon's.
  fl_measure(Text.c_str(), TextW, TextH, 0);
  TextW = std::min(std::max(TextW, 1), MaxTextWidth);
  TextH = std::max(TextH, IconSize);
  // When the text fills the cap, two more font lines are added; with 17-pixel lines a measured
  // height of 34 becomes 68.
  if (TextW == MaxTextWidth) {
    // Long words or paths: let the box wrap them and give it room for a few more lines.
    int W = MaxTextWidth, H = 0;
    fl_measure(Text.c_str(), W, H, 0);
    TextH = std::max(TextH, H + fl_height() * 2);
  }

  const int Count = static_cast<int>(Dialog.Buttons.size());
  // Three buttons give a row of 3*75 + 2*6 = 237 pixels. The width is the larger of 36 + 32 +
  // TextW and 24 + 237 = 261.
  const int RowW = Count * ButtonWidth + (Count - 1) * ButtonGap;
  const int ClientW = std::max(Margin * 3 + IconSize + TextW, Margin * 2 + RowW);
  // Three margins: above the text, between text and buttons, and below the buttons.
  const int ClientH = Margin * 3 + TextH + ButtonHeight;

  TDialogState State;
  // The unique_ptr owns the window; widgets created with new before end() become its children and
  // are deleted with it.
  auto Window = std::make_unique<Fl_Window>(ClientW, ClientH);
  State.Window = Window.get();
  Window->copy_label(Title.c_str());
  Window->set_modal();
  Window->callback(WindowClosed, &State);

  auto* Icon = new Fl_Box(Margin, Margin, IconSize, IconSize);
  Icon->box(FL_THIN_UP_BOX);
  Icon->labelfont(FL_HELVETICA_BOLD);
  Icon->labelsize(20);
  if (Dialog.Icon == TDialogIcon::Error) {
    Icon->label("X");
    Icon->labelcolor(FL_WHITE);
    Icon->color(FL_DARK_RED);
  } else if (Dialog.Icon == TDialogIcon::Information) {
    Icon->label("i");
    Icon->labelcolor(FL_WHITE);
    Icon->color(fl_rgb_color(40, 90, 180));
  } else {
    Icon->label("?");
    Icon->labelcolor(FL_WHITE);
    Icon->color(fl_rgb_color(40, 90, 180));
  }

  auto* Message = new Fl_Box(Margin * 2 + IconSize, Margin, TextW, TextH);
  Message->copy_label(Text.c_str());
  Message->align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);

  // Tags is sized before the loop and never resized, so the pointers handed to the callbacks stay
  // valid.
  std::vector<TButtonTag> Tags(Dialog.Buttons.size());
  int X = (ClientW - RowW) / 2;
  const int Y = ClientH - Margin - ButtonHeight;
  Fl_Widget* Default = nullptr;
  for (int I = 0; I < Count; ++I) {
    const std::string Caption = Utf16ToUtf8(Dialog.Buttons[I]);
    // Only the button at DefaultButton takes Enter from other widgets. An index outside the row
    // gives no default button and no first focus.
    Fl_Button* B = I == Dialog.DefaultButton
                       ? static_cast<Fl_Button*>(new TDefaultButton(X, Y, ButtonWidth, ButtonHeight))
                       : new TDialogButton(X, Y, ButtonWidth, ButtonHeight);
    B->copy_label(Caption.c_str());
    Tags[I] = {&State, I};
    B->callback(ButtonPressed, &Tags[I]);
    if (I == Dialog.DefaultButton) Default = B;
    X += ButtonWidth + ButtonGap;
  }
  Window->end();
  Window->position((Fl::w() - ClientW) / 2, (Fl::h() - ClientH) / 2);
  Window->show();
  if (Default) Default->take_focus();
  while (Window->shown()) Fl::wait();
  return State.Answer;
}

}  // namespace arkwell::fltk
