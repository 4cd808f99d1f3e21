// kelvane's command line: options, their checks and the exit codes. Used only when arguments
// are given; without any the program shows its window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/archiver/archiver_options.h"
#include "engine/archiver/archiver_types.h"
#include "platform/aw_types.h"

namespace arkwell {

// Exit codes of kelvane and of every self-extracting file run with arguments.
enum TKelvaneExit : int {
  keOk = 0,            // everything listed, tested or extracted
  keEntriesFailed = 1, // some entries failed or were skipped (or the run was aborted)
  keCannotOpen = 2,    // the archive could not be opened or holds no archive
  keBadUsage = 3,      // unknown option, missing value, conflicting options
  keOtherError = 4,    // anything else that stopped the run (e.g. an unusable destination)
  keDamaged = 5,       // the archive's directory was damaged or missing: what could be read was
  keDeclined = 6,      // the message or the license stored with the file was declined: nothing
                       // was written
  // Ctrl+C, SIGTERM or a console close stopped the run. The program then ends by that signal
  // (EndInterrupted): a shell shows 130 or 143; on Windows the code is 0xC000013A.
  keInterrupted = 130,
};

enum class TKelvaneAction { Extract, List, Test, Info, Help, Version };

struct TKelvaneOptions {
  TKelvaneAction Action = TKelvaneAction::Extract;
  AWString DestDir;        // -d; empty: the folder of the archive file
  bool DestGiven = false;
  TAWOverwriteMode OverwriteMode = omPrompt;  // -o omAlways, -n omNever
  bool OverwriteGiven = false;  // -o or -n: wins over the settings stored with the file
  AWString PasswordFile;   // -p
  AWString Archive;        // -a; empty: the program's own file
  bool Quiet = false;      // -q
  bool OemNames = true;    // --names oem|ansi
  uint32_t NamesCodePage = 0;  // --names utf8 (65001) or a code page number; 0: OemNames decides
  bool NamesGiven = false;     // --names was given (it wins over the settings stored with the file)
  // For the settings stored with a self-extracting file:
  bool NoExec = false;         // --noexec: extract, do not run their program
  bool Keep = false;           // --keep: keep their temporary folder
  bool AcceptLicense = false;  // --accept-license: their license, unasked
  AWString ReportFile;         // --report: the run's summary as JSON
};

struct TKelvaneParse {
  bool Ok = false;
  TKelvaneOptions Options;
  std::string Error;  // for bad usage: what was wrong, one line
};

// Args are the arguments after the program name, as UTF-8. "--" ends the options; option
// values may follow as the next argument or, for long options, after "=".
TKelvaneParse ParseKelvaneCommandLine(const std::vector<std::string>& Args);

// Puts the --names choice into the archiver's options.
void ApplyNamesOption(const TKelvaneOptions& Options, TAWOptions& Archiver);

// The --help text; Program is the name the program was started by.
std::string KelvaneUsage(const std::string& Program);

}  // namespace arkwell
