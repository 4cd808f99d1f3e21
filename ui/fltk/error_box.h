// The box that shows an exception which reached a program's edge, and the title each program
// gives it.
#pragma once

#include "platform/aw_types.h"

namespace arkwell::fltk {

// The title of a program that sets none: its executable's name without the extension.
AWString ExecutableTitle();

// A modal box with the error icon, Message unchanged, captioned Title, and an OK button.
void ShowErrorBox(const AWString& Title, const AWString& Message);

}  // namespace arkwell::fltk
