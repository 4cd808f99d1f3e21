// The branches every kelvane program chooses from at start, shared by the window programs and
// the console stubs so that each main keeps only the choice itself.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace arkwell {

// The command line (Args as UTF-8, without the program name): parses, runs and returns the exit
// code; a usage error is printed with a hint. An interrupted run ends the process as the signal
// would.
int RunKelvaneArguments(const std::vector<std::string>& Args);

// Whether the settings stored with the program ask for a run without window or question
// (Quiet: without a message box on failure either).
bool StoredSetupIsSilent(bool& Quiet);

// The silent run: extracts as the stored settings say, errors to Err; the exit code.
int RunKelvaneSilent(std::FILE* Err);

// TForm1's questions in the terminal (stdin and stderr); the exit code of the run.
int RunKelvaneTerminal();

// Nothing to ask the user in: says so with the way out (the command line), returns keBadUsage.
// What names the missing means, e.g. "no display to show the window on and no terminal".
int NoWayToAsk(const char* What);

}  // namespace arkwell
