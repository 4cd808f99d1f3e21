// The stub window on Win32: TForm1's view and the program's window run.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// Shows the stub window for the program file ExecutableFile until it closes; returns the
// exit code.
int RunWin32Stub(const AWString& ExecutableFile);

}  // namespace arkwell
