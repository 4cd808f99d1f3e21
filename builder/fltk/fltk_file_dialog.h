// Shows a TFileDialog with FLTK's own file chooser (no desktop libraries needed) and applies
// the dialog's rules to the confirmed name.
#pragma once

#include "builder/file_dialog.h"

namespace arkwell {

// True with Dialog.FileName set to the chosen full path; false when the user cancelled.
bool ExecuteFltkFileDialog(TFileDialog& Dialog);

}  // namespace arkwell
