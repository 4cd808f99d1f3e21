// The settings vostrel stores with a self-extracting file: read from a settings file and the
// command line's flags, and checked against the archive before anything is written.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/archiver/sfx_setup.h"
#include "platform/aw_types.h"

namespace arkwell {

struct TSetupInput {
  AWString ConfigFile;  // --config; empty: none
  // "key = value" lines from the flags (--title, --dest, ...), applied after the file's and
  // replacing the same keys there.
  std::vector<std::pair<std::string, std::string>> Flags;
};

// The text to store with the SFX built from Archive, or nothing with Error saying what to fix:
// a setting that is unknown or wrong, a license that is neither an entry of Archive nor a
// file beside the settings file (its text is then stored), a run program with a path that is
// not in Archive. Notes gets what is worth knowing but not wrong (a bare run name that is not
// in Archive is the system's program of that name). Empty text: no settings.
std::optional<std::string> BuildSetupText(const TSetupInput& Input, const AWString& Archive, std::string& Error,
                                          std::vector<std::string>& Notes);

}  // namespace arkwell
