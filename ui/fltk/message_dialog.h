// A modal message box in FLTK: an icon, a text and a row of buttons, as the platform's message
// dialogs look. Used by the engine's prompts and the programs' error box.
#pragma once

#include <string>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell::fltk {

enum class TDialogIcon { Confirmation, Error, Information };

struct TMessageDialog {
  AWString Title;
  AWString Text;
  TDialogIcon Icon = TDialogIcon::Confirmation;
  std::vector<AWString> Buttons;  // left to right
  int DefaultButton = 0;          // focused first; answers Enter from no other button
};

// Shows the dialog until a button is pressed; returns its index, or -1 when the box is closed
// another way (the window's close box, or Esc). Enter presses the focused button.
int RunMessageDialog(const TMessageDialog& Dialog);


}  // namespace arkwell::fltk
