// The folders an installer's settings name, as this system has them, and the private folder a
// self-extracting file extracts into when it runs a program and cleans up after it.
#pragma once

#include <optional>

#include "platform/aw_types.h"

namespace arkwell {

struct TKnownFolders {
  AWString Temp;          // %TEMP% / $TMPDIR, else /tmp
  AWString Home;          // the user's profile / $HOME
  AWString ProgramFiles;  // Program Files (the 32-bit one for a 32-bit program) / /opt
  AWString AppData;       // the roaming application data / $XDG_DATA_HOME or ~/.local/share
};
TKnownFolders KnownFolders();

// A new folder only this user may enter (mode 0700; on Windows a user-only access list), named
// after Prefix, under the temporary folder; when programs may not run from there (a noexec
// mount) and NeedExec, under the user's cache folder instead. Nothing when none could be made,
// with Error saying why.
std::optional<AWString> MakePrivateFolder(const AWString& Prefix, bool NeedExec, AWString& Error);

// Removes Folder and all it holds; links inside are removed, never followed. False when
// something could not be removed.
bool RemoveTree(const AWString& Folder);

}  // namespace arkwell
