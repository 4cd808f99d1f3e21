// What a self-extracting file's stored settings make of one run, for the command line, the
// terminal and the windows alike: where it extracts (a folder with variables, or a private
// temporary one), whether the files fit there, the program it runs afterwards and the
// temporary folder's removal.
#pragma once

#include <optional>
#include <string>

#include "engine/archiver/preflight.h"
#include "engine/archiver/sfx_setup.h"
#include "platform/aw_types.h"
#include "platform/run_program.h"

namespace arkwell {

class TAWBaseArchiver;

// The variables of the settings as this machine has them; SfxDir is ExecutableFile's folder.
TSetupVariables SetupVariables(const AWString& ExecutableFile, const AWString& Dest = {});

// Where a run extracts.
struct TRunDestination {
  AWString Folder;
  bool Temp = false;  // a private folder made for this run: removed after it unless kept
};

// The settings' destination: their folder with its variables replaced, or a new private
// temporary folder (one programs may run from when NeedExec). Nothing with Error when the
// variables cannot be replaced or no folder could be made; an empty Folder when the settings
// name no destination.
std::optional<TRunDestination> SetupDestination(const TSFXSetup& Setup, const AWString& ExecutableFile, bool NeedExec,
                                                std::string& Error);

// The text of the license the settings show: their own text, or the archive entry they name
// (read from the open archive). Empty when there is none; Error when the entry cannot be read.
std::string SetupLicenseText(const TSFXSetup& Setup, TAWBaseArchiver& Archiver, std::string& Error);

// Runs the settings' program after the files went into Dest, waiting for it. Its first word is
// a file under Dest (made executable: its author chose to run it), else a system program
// looked up by name; the words' variables are replaced, %DEST% among them.
TRunResult RunSetupProgram(const TSFXSetup& Setup, const AWString& Dest, const AWString& ExecutableFile);

// The words the program is started with, variables replaced and the program's path found;
// before the files are Extracted (--info), a bare name counts as one in the tree. Error when a
// variable cannot be replaced or the program is not there.
std::optional<std::vector<std::string>> SetupProgramWords(const TSFXSetup& Setup, const AWString& Dest,
                                                          const AWString& ExecutableFile, bool Extracted,
                                                          std::string& Error);

// What --info prints: the settings, and what a run would do at Dest with Plan.
std::string SetupInfoText(const TSFXSetup& Setup, const TRunDestination& Dest, const TPreflight& Plan,
                          const AWString& ExecutableFile);

}  // namespace arkwell
