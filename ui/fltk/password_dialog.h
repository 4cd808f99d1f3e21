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

struct TPasswordDialogResult {
  std::optional<std::string> Text;  // UTF-8; nothing when cancelled, skipped or closed
  bool SkipAll = false;             // "Skip all" was pressed
};

// Shows the masked entry (at most 255 characters) with OK, Cancel and Skip all; Notice, when
// not empty, is a line above the label (the last password was wrong). The caller wipes the
// text.
TPasswordDialogResult RunPasswordDialog(const AWString& Caption, const AWString& Label,
                                        const AWString& Notice);

}  // namespace arkwell::fltk
