// The password question as an FLTK dialog laid out in dialog units of its font.
#pragma once

#include <optional>
#include <string>

#include "platform/aw_types.h"

namespace arkwell::fltk {

// Dialog units of a font: cx is the average width of the 52 letters A-Z a-z (integer division),
// cy the text height. A position x or y in dialog units is x * cx / 4 or y * cy / 8 pixels,
// rounded.
struct TDialogUnits {
  int cx;
  int cy;
  int X(int DU) const;
  int Y(int DU) const;
};

// Shows the masked entry (at most 255 characters) with OK and Cancel. Returns the typed text as
// UTF-8, or nothing when the dialog is cancelled or closed. The caller wipes the result.
std::optional<std::string> RunPasswordDialog(const AWString& Caption, const AWString& Label);

}  // namespace arkwell::fltk
