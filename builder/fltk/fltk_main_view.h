// The builder window in FLTK: runs TfmMain with its controls laid out as the window stores
// them. RunFltkBuilder is the whole GUI program.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// Opens the window, runs the loop until it closes and returns the exit code.
int RunFltkBuilder(const AWString& ProgramFile);

}  // namespace arkwell
