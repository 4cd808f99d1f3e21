// Finishing a file through a temporary one: telling whether two names reach the same file,
// and putting a finished temporary file in the place of its target.
#pragma once

#include "aw_types.h"

namespace arkwell {

// True when both names reach one existing file: the same device and inode on POSIX, the same
// volume serial number and file index on Windows. Links, "..", case and separators do not
// hide a match. False when either does not exist.
bool SameFile(const AWString& A, const AWString& B);

// Renames Temp over Target, replacing a file that is there. On POSIX the new file takes the
// permission bits of the file it replaces, as a file rewritten in place would keep them; a
// file that takes no one's place gets the execute bits of ExecSource (when given) where it is
// readable, so that a program assembled from an executable can run. Raises EFCreateError
// naming Target when the system refuses (Target read-only, a folder, in use); Temp is then
// left where it was.
void ReplaceFileWith(const AWString& Temp, const AWString& Target, const AWString& ExecSource = {});

}  // namespace arkwell
