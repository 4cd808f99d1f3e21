// Running the program a self-extracting file's settings name: never through a shell, so no
// word of its arguments is ever read as a command, a redirection or a variable.
#pragma once

#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

struct TRunResult {
  bool Started = false;
  int ExitCode = 0;  // the program's; on POSIX 128 + the signal that ended it
  AWString Error;    // why it did not start
};

// Runs Program with Arguments in WorkDir and waits for it. Program is a path, or a bare name
// looked up where the system looks for programs (PATH; on Windows also the system folder).
TRunResult RunProgram(const AWString& Program, const std::vector<AWString>& Arguments, const AWString& WorkDir);

// Gives File's owner the right to run it (POSIX; nothing to do on Windows). False when that
// cannot be set.
bool MakeExecutable(const AWString& File);

}  // namespace arkwell
