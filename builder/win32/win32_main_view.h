// The builder window on Win32: TfmMain's view, and the program's window run.
#pragma once

#include "builder/file_dialog.h"
#include "platform/aw_types.h"

namespace arkwell {

// Shows the builder window until it closes; returns the exit code.
int RunWin32Builder(const AWString& ProgramFile);

// GetOpenFileName or GetSaveFileName for Dialog, owned by Owner (an HWND). On confirmation
// Dialog.FileName is the chosen full path and the result is true.
bool ExecuteWin32FileDialog(TFileDialog& Dialog, void* Owner);

}  // namespace arkwell
