// The builder's command line: vostrel ARCHIVE OUTPUT [--stub FILE | --windows]. Used only when the
// program is given arguments; without any the window opens.
#pragma once

#include <ostream>
#include <vector>

#include "platform/aw_types.h"

namespace arkwell {

// Exit codes of the command line.
enum TVostrelExitCode : int {
  vxOk = 0,        // the self-extracting file was built
  vxFailed = 1,    // building failed; the engine's or the system's message was printed
  vxUsage = 2,     // bad arguments; the usage was printed
};

// Runs the command line (Args without the program name). ProgramFile is the running
// executable, beside which the default stub is looked for. Results go to Out, messages and
// usage errors to Err, as UTF-8. With Progress (Err is a terminal), a large archive's copy and
// the check of the result are shown on one line of Err that is rewritten as the build goes on.
int RunVostrelCommandLine(const std::vector<AWString>& Args, const AWString& ProgramFile,
                          std::ostream& Out, std::ostream& Err, bool Progress = false);

}  // namespace arkwell
