// kelvane from the command line: extract, list or test the archive appended to the program
// (or the one named with -a), printing one line per entry and returning an exit code.
#pragma once

#include <cstdio>
#include <optional>

#include "stub/command_line.h"
#include "engine/core/prompts.h"

namespace arkwell {

// Runs the parsed command line (Help and Version included). OwnExecutable is the program's
// own file; Prompts answers overwrite and password questions; Out gets listings and progress,
// Err the errors. The password comes from -p's file, else KELVANE_PASSWORD, else Prompts.
int RunKelvaneCommandLine(const TKelvaneOptions& Options, const AWString& OwnExecutable,
                          TAWPrompts& Prompts, std::FILE* Out, std::FILE* Err);

// The first line of a password file, or of KELVANE_PASSWORD's value, as the password's bytes:
// without the line break and a UTF-8 byte-order mark, otherwise as they are (UTF-8 text stays
// UTF-8, and the engine tries it in the ANSI and OEM code pages too; on Windows the variable
// is read in UTF-16 and given as UTF-8). Nothing when there is neither; Error set when the
// file cannot be read or the password is too long.
std::optional<AWByteString> ReadKelvanePassword(const TKelvaneOptions& Options,
                                                std::string& Error);

// The program's version line.
std::string KelvaneVersion();

}  // namespace arkwell
