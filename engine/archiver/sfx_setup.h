// TSFXSetup: what a self-extracting file does, as its author chose it in the settings stored
// with it (engine/container/sfx_config.h holds the block; docs/sfx-config.md the keys). Parsed
// and checked in one place, so the builder refuses a wrong setting before it writes anything
// and the stub runs only what it understands.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/archiver/names_choice.h"

namespace arkwell {

enum class TSetupOverwrite { soAsk, soAlways, soNever };

struct TSFXSetup {
  std::string Title;    // the window's title; empty: the program's own
  std::string Message;  // shown first with Yes and No; No ends the run, nothing written
  // The license shown first with Accept and Decline: the text itself, or an entry of the
  // archive holding it. Declining ends the run, nothing written.
  std::string LicenseText;
  std::string LicenseEntry;
  // The author's "license = FILE": the builder turns it into one of the two above (an entry of
  // that name, else the file beside the settings file); never stored.
  std::string LicenseFile;
  // Where to extract, with variables (ExpandSetupText); empty: asked as without settings.
  std::string Destination;
  // A fresh private folder, removed after the run program ends (unless kept).
  bool TempDestination = false;
  std::optional<TSetupOverwrite> Overwrite;
  bool Silent = false;  // no window, no question: the settings answer them
  bool Quiet = false;   // with Silent, failures go only to the exit code (no message box)
  bool ShowFolder = false;
  // The program to run after extraction and its arguments, never through a shell; the first
  // word is a path inside the extracted tree or the name of a system program. Arguments may
  // hold variables, %DEST% among them.
  std::vector<std::string> Run;
  std::optional<TNamesChoice> Names;
  std::string NamesText;  // as written, for the stored form
};

// The variables a path or argument may hold: %TEMP%, %HOME%, %PROGRAMFILES%, %APPDATA%,
// %SFXDIR% (the self-extracting file's folder), %DEST% (the extraction folder; only in run
// arguments), $NAME or ${NAME} (an environment variable), and %% for a percent sign.
struct TSetupVariables {
  std::string Temp, Home, ProgramFiles, AppData, SfxDir, Dest;
  // An environment variable's value; nothing when it is not set.
  std::function<std::optional<std::string>(const std::string&)> Environment;
};

// The settings of Text ("key = value" lines), checked; nothing with Error naming the line, the
// key and what is wrong. Values may use \n for a line break and \\ for a backslash; run is split
// into words at spaces, "double quotes" keeping spaces (and \" a quote) inside a word.
std::optional<TSFXSetup> ParseSFXSetup(const std::string& Text, std::string& Error);

// The stored form of Setup: text ParseSFXSetup reads back to the same settings.
std::string FormatSFXSetup(const TSFXSetup& Setup);

// Text with its variables replaced; nothing with Error for a variable that is unknown, not
// set, or %DEST% where AllowDest is false.
std::optional<std::string> ExpandSetupText(const std::string& Text, const TSetupVariables& Vars, bool AllowDest,
                                           std::string& Error);

}  // namespace arkwell
