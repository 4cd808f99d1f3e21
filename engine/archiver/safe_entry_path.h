// SafeEntryPath: turns an entry name from an archive into a relative path that stays inside
// the destination folder, whatever the name holds.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// Windows opens a device, not a file, for a component named CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, CONIN$ or CONOUT$ (any case, any extension, trailing spaces ignored: "con.txt",
// "Lpt1 .log"), and a ":" inside a component names a hidden stream of another file.
#ifdef _WIN32
constexpr bool WindowsFileNames = true;
#else
constexpr bool WindowsFileNames = false;
#endif
bool IsWindowsDeviceName(const AWString& Component);

// The name as a relative path with "\" between its folders. Dropped: a leading drive ("C:",
// also in "C:name") or UNC prefix ("\\server\share", "\\?\", "\\.\"); leading, repeated and
// trailing separators; every "." and ".." component (with Windows' rules every component made
// only of dots and spaces, "..." and ". ." too, except as a file's own name, where each of
// its characters becomes "_"; elsewhere those are names). Elsewhere control
// characters (U+0000..U+001F, U+007F) are removed. Both "/" and "\" separate. The result is empty when
// nothing of the name is left; a name that ended with a separator (a folder entry) keeps one
// trailing "\" as long as anything is left.
// With Windows' rules, a device name gets a "_" in front ("_con.txt"), and ":", the characters
// < > " | ? * and control characters inside a component become "_", so that the entry still
// lands in a file of its own.
AWString SafeEntryPath(const AWString& Name, bool WindowsRules = WindowsFileNames);

}  // namespace arkwell
