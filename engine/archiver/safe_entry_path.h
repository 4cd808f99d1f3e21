// SafeEntryPath: turns an entry name from an archive into a relative path that stays inside
// the destination folder, whatever the name holds.
#pragma once

#include "platform/aw_types.h"

namespace arkwell {

// The name as a relative path with "\" between its folders. Dropped: a leading drive ("C:",
// also in "C:name") or UNC prefix ("\\server\share", "\\?\", "\\.\"); leading, repeated and
// trailing separators; every component made only of dots and spaces ("..", ".", "...").
// Removed: control characters (U+0000..U+001F, U+007F). Both "/" and "\" separate. The result
// is empty when nothing of the name is left; a name that ended with a separator (a folder
// entry) keeps one trailing "\" as long as anything is left.
AWString SafeEntryPath(const AWString& Name);

}  // namespace arkwell
