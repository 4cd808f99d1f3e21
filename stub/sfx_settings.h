// The settings stored with a self-extracting file by its builder (vostrel --names ...), read
// from the program's own file before its archive is opened, so that entry names decode as the
// maker of the file chose.
#pragma once

#include <string>

#include "platform/aw_types.h"

namespace arkwell {

class TAWBaseArchiver;

// Applies the settings stored in front of the archive in ExecutableFile to Archiver's options.
// Returns what is wrong with them (damaged, an unknown key, a wrong value), empty when they are
// fine or there are none. A file without a readable archive has none: opening it says why.
// KeepNames leaves the names setting alone (the command line chose).
std::string ApplyStoredSettings(const AWString& ExecutableFile, TAWBaseArchiver& Archiver, bool KeepNames = false);

}  // namespace arkwell
