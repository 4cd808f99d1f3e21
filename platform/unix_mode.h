// POSIX permission bits for extracted files; Windows has none, so the call does nothing there.
#pragma once

#include <cstdint>

#include "aw_types.h"

namespace arkwell {

// Sets the file's (or folder's) permission bits to Mode's rwx bits for user, group and other,
// less the process's umask. Set-user-ID, set-group-ID and sticky bits are never set, and a
// symbolic link is left alone (false). True on success; always false on Windows, whose files
// carry no such bits (nothing is changed there).
bool FileSetUnixMode(const AWString& Name, uint32_t Mode);

}  // namespace arkwell
