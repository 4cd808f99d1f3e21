// Buttons that answer Enter when they have the focus. FLTK gives Enter to the return button as
// a shortcut whatever is focused, so Tab to "No" and Enter would press "Yes"; the focused
// button takes the key first here, and the return button answers it only from other widgets
// (a text field, say).
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Return_Button.H>

namespace arkwell::fltk {

template <class TBase>
class TFocusEnterButton : public TBase {
 public:
  using TBase::TBase;
  int handle(int Event) override {
    if (Event == FL_KEYBOARD && Fl::focus() == this &&
        (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
      this->do_callback();
      return 1;
    }
    return TBase::handle(Event);
  }
};

using TDialogButton = TFocusEnterButton<Fl_Button>;
// The default button: Enter from any widget that does not take it itself.
using TDefaultButton = TFocusEnterButton<Fl_Return_Button>;

}  // namespace arkwell::fltk
