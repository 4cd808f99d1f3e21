// The settings stored with a self-extracting file by its builder (vostrel --names ...), read
// from the program's own file before its archive is opened, so that entry names decode as the
// maker of the file chose.
#pragma once

#include <optional>
#include <string>

#include "engine/archiver/sfx_setup.h"

#include "platform/aw_types.h"

namespace arkwell {

class TAWBaseArchiver;

// The settings stored in front of the archive in ExecutableFile; nothing when there are none,
// or when they are wrong (Error says why). A file without a readable archive has none.
std::optional<TSFXSetup> ReadStoredSetup(const AWString& ExecutableFile, std::string& Error);

// Applies the settings stored in front of the archive in ExecutableFile to Archiver's options.
// Returns what is wrong with them (damaged, an unknown key, a wrong value), empty when they are
// fine or there are none. A file without a readable archive has none: opening it says why.
// KeepNames leaves the names setting alone (the command line chose). Setup, when given, gets
// all the settings (nothing when there are none).
std::string ApplyStoredSettings(const AWString& ExecutableFile, TAWBaseArchiver& Archiver, bool KeepNames = false,
                                std::optional<TSFXSetup>* Setup = nullptr);

}  // namespace arkwell
